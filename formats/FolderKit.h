#pragma once

#include "kit/KitReadResult.h"

// A folder of single drum samples as a kit: a file whose name holds an instrument word goes to
// that instrument's pad of the default kit layout; the other audio files fill the active pads
// still free, in name order. Only sample sources change; pads that receive no file keep theirs.
class FolderKit
{
public:
    // Reads the folder over `current` (what the processor holds now). Fails when the path is not
    // a folder or holds no audio file.
    static KitReadResult read (const juce::File& folder, const KitDescription& current);

    // The default-kit pad the file's name points to, or -1 when it holds no instrument word.
    static int padIndexForFile (const juce::File& file);
};
