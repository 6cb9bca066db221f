#pragma once

#include <juce_core/juce_core.h>

class KovaltoProcessor;

// ".drumkit" files: the active pads' settings and sample paths as indented "KovaltoKit" XML.
class KitFile
{
public:
    // Writes the whole file or leaves an existing one untouched; true on success.
    static bool save (const KovaltoProcessor& processor, const juce::File& file);

    // Returns false and changes nothing when the file is not a kit.
    static bool load (KovaltoProcessor& processor, const juce::File& file);
};
