#pragma once

#include <juce_core/juce_core.h>

namespace fuzz
{
    // Seeds of the Hydrogen, .h2drumkit and SFZ targets, in out/hydrogen, out/h2drumkit, out/sfz:
    // small kits written here, and the smallest of the installed Debian Hydrogen kits. Also the
    // kit-folder list's (out/kitfolders) and the folder import's (out/folderkit).
    void writeKitFormatSeeds (const juce::File& out);
}
