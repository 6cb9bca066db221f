// A .h2drumkit archive from a stranger: whatever it holds, nothing may land outside the folder of
// kits, no link may be made, and a refused archive leaves the folder exactly as it was.

#include "KitFormatFuzzChecks.h"

#include "formats/HydrogenArchive.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // sandbox/outer/Kits: an entry climbing out of Kits would land in outer/ or the sandbox.
    const juce::File& sandbox()
    {
        static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("kovalto-fuzz-archive-" + juce::String ((int) getpid()));
        return folder;
    }

    juce::File kitsFolder() { return sandbox().getChildFile ("outer/Kits"); }
    juce::File earlierKit() { return kitsFolder().getChildFile ("Earlier/drumkit.xml"); }

    void resetSandbox()
    {
        sandbox().deleteRecursively();
        earlierKit().create();
        earlierKit().replaceWithText ("earlier");
    }

    struct Tree
    {
        juce::StringArray paths; // relative to the sandbox, sorted
        bool hasLinks = false;
    };

    Tree treeOf (const juce::File& folder)
    {
        Tree tree;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            struct stat info {};
            const auto file = entry.getFile();
            tree.hasLinks = tree.hasLinks || lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISLNK (info.st_mode);
            tree.paths.add (file.getRelativePathFrom (folder) + (S_ISDIR (info.st_mode) ? "/" : ""));
        }
        tree.paths.sort (false);
        return tree;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto fresh = [] { resetSandbox(); return treeOf (sandbox()); }();

    // A small limit keeps decompression bombs from filling the disk while fuzzing.
    const auto result = HydrogenArchive::unpack (data, size, kitsFolder(), "input.h2drumkit", 16 * 1024 * 1024);
    const auto after = treeOf (sandbox());

    fuzz::check (! after.hasLinks, "the archive made a link");
    for (const auto& path : after.paths)
        fuzz::check (path == "outer/" || path.startsWith ("outer/Kits/"), "something was written outside the folder of kits");
    fuzz::check (earlierKit().loadFileAsString() == "earlier" || result.kitFolder == earlierKit().getParentDirectory(),
                 "a kit of another name was changed");

    if (! result.succeeded())
    {
        fuzz::check (result.error.startsWith ("input.h2drumkit: "), "the error does not name the archive");
        fuzz::check (after.paths == fresh.paths, "a refused archive changed the folder of kits");
        return 0;
    }

    fuzz::check (result.kitFolder.getParentDirectory() == kitsFolder(), "the kit was not unpacked into the folder of kits");
    fuzz::check (result.kitFolder.getChildFile ("drumkit.xml").existsAsFile(), "an unpacked kit without drumkit.xml");
    for (const auto& path : after.paths)
        fuzz::check (! path.contains (".unpacking"), "the staging folder was left behind");

    resetSandbox();
    return 0;
}
