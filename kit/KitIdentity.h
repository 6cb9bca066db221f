#pragma once

#include <juce_core/juce_core.h>

// Which kit the processor holds, as the window names it: the kit file (or folder) it came from,
// and whether it has been edited since it was loaded or saved. A project keeps it, so a reopened
// project still names its kit.
struct KitIdentity
{
    juce::String name;  // empty: a project from before kits were named
    juce::File file;    // the kit file or folder; none for the factory kit's own name only
    bool edited = false;

    // What a kit file or folder is called: a Hydrogen drumkit.xml after its folder, any other
    // file after itself without its extension, a folder after itself.
    static juce::String nameOf (const juce::File& kit);
};
