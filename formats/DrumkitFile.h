#pragma once

#include "kit/KitReadResult.h"

// ".drumkit" files: the active pads' settings and samples as indented "KovaltoKit" XML. The
// master section and the multi-output switch belong to the project, not to the kit.
class DrumkitFile
{
public:
    // Writes the whole file or leaves an existing one untouched, and says why it could not. A kit
    // too large for read() to open again is not written.
    static juce::Result write (const KitDescription& kit, const juce::File& file);

    // Reads a kit file over `current` (what the processor holds now): pads the file does not
    // name, the identity a pad element lacks, the master section and the multi-output switch
    // stay as they are. Fails when the file is not a kit.
    static KitReadResult read (const juce::File& file, const KitDescription& current);
};
