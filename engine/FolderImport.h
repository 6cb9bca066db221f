#pragma once

#include <juce_core/juce_core.h>

class KovaltoProcessor;

// Fills the active pads from a folder of single drum samples: a file whose name contains an
// instrument word goes to that instrument's pad of the default kit layout; the other audio files
// fill the pads still free, in name order.
class FolderImport
{
public:
    // True when at least one pad received a sample. Pads that receive no file keep what they had.
    static bool loadKitFromFolder (KovaltoProcessor& processor, const juce::File& folder);

    // The default-kit pad the file's name points to, or -1 when it contains no instrument word.
    static int padIndexForFile (const juce::File& file);
};
