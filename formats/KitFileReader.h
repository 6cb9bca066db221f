#pragma once

#include "kit/KitReadResult.h"

// Opens a kit of any format Kovalto reads: a .drumkit file, a Hydrogen kit (its drumkit.xml or
// its folder), a .h2drumkit archive (unpacked into `kitsFolder` first) or an .sfz file.
class KitFileReader
{
public:
    // The kit as it would be after loading `file` over `current`: a foreign kit brings its pads,
    // while the master section and the multi-output switch stay the project's (an SFZ kit that
    // routes regions to outputs switches multi-output on).
    static KitReadResult read (const juce::File& file, const KitDescription& current, const juce::File& kitsFolder);

    // Whether `file` is of a kind read() opens (by name: nothing is read).
    static bool isKitFile (const juce::File& file);

    // "*.drumkit;*.h2drumkit;*.sfz;drumkit.xml" and the upper-case forms, for file choosers.
    static juce::String chooserPattern();
};
