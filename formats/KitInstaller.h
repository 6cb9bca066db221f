#pragma once

#include <juce_core/juce_core.h>

// Puts a kit that was unpacked into a staging folder (ImportStaging) into a folder of kits without touching any
// kit already there. A kit's folder name may be taken by a kit the user has installed (and that
// projects point at): the new one then goes beside it under a free name ("Coll 2", ...), unless
// every file of it is byte-identical to an installed one, which is then used as it is. The kit
// moves in one rename, so the folder of kits never holds half a kit under a kit's name.
class KitInstaller
{
public:
    struct Installed
    {
        juce::File kitFolder; // the installed kit, on success
        juce::String error;   // empty on success
        juce::String notice;  // where the kit went, when not under its own name

        bool succeeded() const noexcept { return error.isEmpty(); }
    };

    // Moves `stagedKit` into `kitsFolder` under `name` or the first free name after it. The
    // staged files are flushed to the disk first, all at once.
    static Installed install (const juce::File& stagedKit, const juce::File& kitsFolder, const juce::String& name);

    // Whether two folders hold the same folders and byte-identical files under the same names,
    // with no links anywhere.
    static bool holdTheSame (const juce::File& a, const juce::File& b);
};
