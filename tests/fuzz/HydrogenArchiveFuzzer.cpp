// A .h2drumkit archive from a stranger: whatever it holds, nothing may land outside the folder of
// kits, no link may be made, and a refused archive leaves the folder exactly as it was.

#include "KitFormatFuzzChecks.h"

#include "formats/HydrogenArchive.h"
#include "support/TarFixtures.h"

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

    bool hasLinks (const juce::File& folder)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            struct stat info {};
            if (lstat (entry.getFile().getFullPathName().toRawUTF8(), &info) != 0 || S_ISLNK (info.st_mode))
                return true;
        }
        return false;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! earlierKit().existsAsFile())
        resetSandbox();

    const auto before = fixtures::listTree (sandbox());
    // A small limit keeps decompression bombs from filling the disk while fuzzing.
    const auto result = HydrogenArchive::unpack (data, size, kitsFolder(), "input.h2drumkit", 16 * 1024 * 1024);
    const auto after = fixtures::listTree (sandbox());

    fuzz::check (! hasLinks (sandbox()), "the archive made a link");
    for (const auto& path : after)
        fuzz::check (path == "outer" || path.startsWith ("outer/Kits"), "something was written outside the folder of kits");

    if (! result.succeeded())
    {
        fuzz::check (result.error.startsWith ("input.h2drumkit: "), "the error does not name the archive");
        fuzz::check (after == before, "a refused archive changed the folder of kits");
        return 0;
    }

    fuzz::check (result.kitFolder.getParentDirectory() == kitsFolder(), "the kit was not unpacked into the folder of kits");
    fuzz::check (result.kitFolder.getChildFile ("drumkit.xml").existsAsFile(), "an unpacked kit without drumkit.xml");
    for (const auto& path : after)
        fuzz::check (! path.contains (".unpacking"), "the staging folder was left behind");

    resetSandbox();
    return 0;
}
