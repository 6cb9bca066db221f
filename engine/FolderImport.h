#pragma once

#include <juce_core/juce_core.h>

class KovaltoProcessor;

// Fills the active pads from a folder of single drum samples, matching instrument words in the
// file names to the default kit's pads.
class FolderImport
{
public:
    static void loadKitFromFolder (KovaltoProcessor& processor, const juce::File& folder);
};
