// A .h2drumkit archive from a stranger: whatever it holds, nothing may land outside the folder of
// kits, no link may be made, and a refused archive leaves the folder exactly as it was. The input
// is the archive's bytes, or a list of entries the target packs itself.

#include "FuzzSupport.h"
#include "KitFormatFuzzChecks.h"

#include "formats/HydrogenArchive.h"
#include "support/TarFixtures.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace
{
    // sandbox/outer/Kits: an entry climbing out of Kits would land in outer/ or the sandbox.
    const juce::File& sandbox()
    {
        static const auto folder = fuzz::privateFolder ("kovalto-fuzz-archive");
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
        std::vector<std::string> paths; // relative to the sandbox, folders ending in '/', sorted
        bool hasLinks = false;
    };

    // Every entry below `folder` as the system lists it, links seen and never followed: the
    // framework's directory iterator costs more than a refused archive's whole unpacking.
    void addEntries (const std::string& folder, const std::string& relative, Tree& tree)
    {
        DIR* dir = opendir (folder.c_str());
        if (dir == nullptr)
            return;

        while (const auto* entry = readdir (dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;

            const auto path = folder + "/" + name;
            struct stat info {};
            const bool link = lstat (path.c_str(), &info) != 0 || S_ISLNK (info.st_mode);
            tree.hasLinks = tree.hasLinks || link;

            if (! link && S_ISDIR (info.st_mode))
            {
                tree.paths.push_back (relative + name + "/");
                addEntries (path, relative + name + "/", tree);
            }
            else
            {
                tree.paths.push_back (relative + name);
            }
        }

        closedir (dir);
    }

    Tree treeOf (const juce::File& folder)
    {
        Tree tree;
        addEntries (folder.getFullPathName().toStdString(), {}, tree);
        std::sort (tree.paths.begin(), tree.paths.end());
        return tree;
    }

    bool startsWith (const std::string& text, const char* prefix) { return text.rfind (prefix, 0) == 0; }

    // An input starting with this line describes an archive instead of being one: a line per
    // entry, its kind (f file, d folder, s symbolic link, h hard link) and path, then after a tab
    // its content or link target. Mutated names and kinds reach the path checks, which mutations
    // of compressed bytes almost never do.
    constexpr char describedArchive[] = "entries\n";

    std::optional<juce::MemoryBlock> archiveDescribedBy (const std::uint8_t* data, std::size_t size)
    {
        const auto* text = reinterpret_cast<const char*> (data);
        const auto header = sizeof (describedArchive) - 1;
        if (size < header || std::memcmp (text, describedArchive, header) != 0
            || ! juce::CharPointer_UTF8::isValidString (text + header, (int) (size - header)))
            return std::nullopt;

        using Type = fixtures::TarEntry::Type;
        std::vector<fixtures::TarEntry> entries;
        juce::StringArray lines;
        lines.addLines (juce::String::fromUTF8 (text + header, (int) (size - header)));

        for (const auto& line : lines)
        {
            const auto kind = line[0];
            const auto types = juce::String ("fdsh");
            if (types.indexOfChar (kind) < 0 || line.length() < 2)
                continue;

            const Type type[] = { Type::file, Type::folder, Type::symlink, Type::hardlink };
            entries.push_back ({ line.substring (1).upToFirstOccurrenceOf ("\t", false, false),
                                 line.fromFirstOccurrenceOf ("\t", false, false), type[types.indexOfChar (kind)] });
        }

        return fixtures::makeTar (entries);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto fresh = [] { resetSandbox(); return treeOf (sandbox()); }();

    const auto described = archiveDescribedBy (data, size);
    const void* archive = described.has_value() ? described->getData() : data;
    const auto archiveSize = described.has_value() ? described->getSize() : size;

    // A small limit keeps decompression bombs from filling the disk while fuzzing.
    const auto result = HydrogenArchive::unpack (archive, archiveSize, kitsFolder(), "input.h2drumkit", 16 * 1024 * 1024);
    const auto after = treeOf (sandbox());

    fuzz::check (! after.hasLinks, "the archive made a link");
    for (const auto& path : after.paths)
        fuzz::check (path == "outer/" || startsWith (path, "outer/Kits/"), "something was written outside the folder of kits");
    fuzz::check (earlierKit().loadFileAsString() == "earlier", "an installed kit was changed");

    if (! result.succeeded())
    {
        fuzz::check (result.error.startsWith ("input.h2drumkit: "), "the error does not name the archive");
        fuzz::check (after.paths == fresh.paths, "a refused archive changed the folder of kits");
        return 0;
    }

    fuzz::check (result.kitFolder.getParentDirectory() == kitsFolder(), "the kit was not unpacked into the folder of kits");
    fuzz::check (result.kitFolder.getChildFile ("drumkit.xml").existsAsFile(), "an unpacked kit without drumkit.xml");
    for (const auto& path : after.paths)
        fuzz::check (path.find (".unpacking") == std::string::npos, "the staging folder was left behind");

    resetSandbox();
    return 0;
}
