/*
 * Moves a staged kit folder into a folder of kits, and compares folder trees to spot a kit that is
 * already there. install() flushes the staged files, then tries one name after another: a taken
 * name is either accepted through holdTheSame() or passed over, and a free one is claimed by a
 * rename that refuses to replace.
 */
#include "KitInstaller.h"

#include "fileaccess/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The free names tried after the kit's own; a folder of kits never holds this many copies.
    constexpr int maxNameNumber = 1000;

    // lstat looks at the link itself, so a dangling link counts as taken. Errors other than
    // ENOENT, such as EACCES, count as taken too, as the name cannot be shown to be free.
    bool existsOrIsLink (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 || errno != ENOENT;
    }

    // One flush of the whole file system the staged kit is on: a kit of thousands of samples
    // would take seconds with a flush per file.
    bool flushToDisk (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool flushed = ::syncfs (fd) == 0;
        ::close (fd);
        return flushed;
    }

    // Renames only onto a name that is free: the folder of kits may change under an import.
    int renameWithoutReplacing (const juce::File& from, const juce::File& to)
    {
        if (::renameat2 (AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0)
            return 0;
        return errno;
    }

    // getChildFile() would take a name starting with "~" as an absolute path; joining the text
    // keeps such a name a plain child.
    juce::File childNamed (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + "/" + name);
    }

    // Sets `hasLinks` but never clears it, so one flag can gather both trees.
    juce::StringArray sortedTree (const juce::File& folder, bool& hasLinks)
    {
        juce::StringArray paths;
        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        {
            hasLinks = hasLinks || child.isSymbolicLink();
            paths.add (child.getRelativePathFrom (folder));
        }
        // Case-sensitive: ignoring case, "Kick.wav" and "kick.wav" would tie and could come out in
        // a different order for each folder, making equal trees differ.
        paths.sort (false);
        return paths;
    }

    // Through the door every read takes: an installed kit's folder is the user's and may hold a
    // FIFO or a device where the new kit has a file.
    bool sameBytes (const juce::File& a, const juce::File& b)
    {
        auto inA = RegularFile::open (a, RegularFile::Kind::sample).stream;
        auto inB = RegularFile::open (b, RegularFile::Kind::sample).stream;
        if (inA == nullptr || inB == nullptr || inA->getTotalLength() != inB->getTotalLength())
            return false;

        juce::HeapBlock<char> bufferA (65536), bufferB (65536);
        for (;;)
        {
            const int gotA = inA->read (bufferA, 65536);
            const int gotB = inB->read (bufferB, 65536);
            if (gotA != gotB || gotA < 0 || inA->wasCutShort() || inB->wasCutShort())
                return false;
            // A file of 100000 bytes reads as 65536, 34464 and then 0; the zero counts as a match
            // only if both streams are at their end.
            if (gotA == 0)
                return inA->isExhausted() && inB->isExhausted();
            if (std::memcmp (bufferA, bufferB, (size_t) gotA) != 0)
                return false;
        }
    }
}

KitInstaller::Installed KitInstaller::install (const juce::File& stagedKit, const juce::File& kitsFolder, const juce::String& name)
{
    // Must come before the rename: otherwise a crash could leave the kit's name on files whose
    // data never reached the disk.
    if (! flushToDisk (stagedKit))
        return { {}, "cannot write the kit to " + kitsFolder.getFullPathName(), {} };

    for (int number = 1; number <= maxNameNumber; ++number)
    {
        const auto candidateName = number == 1 ? name : name + " " + juce::String (number);
        const auto candidate = childNamed (kitsFolder, candidateName);

        if (existsOrIsLink (candidate))
        {
            // The staged folder stays where it is in this case; install() does not delete it.
            if (holdTheSame (stagedKit, candidate))
                return { candidate, {}, "the kit \"" + candidateName + "\" is already installed in " + kitsFolder.getFullPathName()
                                            + " with the same files; it is used as it is" };
            continue;
        }

        const int error = renameWithoutReplacing (stagedKit, candidate);
        // The name was taken between the check and the rename; the next number is tried, without
        // comparing the new occupant.
        if (error == EEXIST || error == ENOTEMPTY)
            continue;
        if (error != 0)
            return { {}, "cannot move the kit into " + kitsFolder.getFullPathName() + " (" + juce::String (std::strerror (error)) + ")", {} };

        // Helps the rename itself outlast a crash. The result is ignored, since the kit is already
        // in place.
        flushToDisk (kitsFolder);

        if (number == 1)
            return { candidate, {}, {} };

        return { candidate, {}, "a kit named \"" + name + "\" is already installed in " + kitsFolder.getFullPathName()
                                    + "; this one is installed beside it as \"" + candidateName + "\"" };
    }

    return { {}, "every name from \"" + name + "\" to \"" + name + " " + juce::String (maxNameNumber) + "\" is taken in "
                     + kitsFolder.getFullPathName(), {} };
}

bool KitInstaller::holdTheSame (const juce::File& a, const juce::File& b)
{
    if (a.isSymbolicLink() || b.isSymbolicLink() || ! RegularFile::isFolder (a) || ! RegularFile::isFolder (b))
        return false;

    bool hasLinks = false;
    const auto treeA = sortedTree (a, hasLinks);
    const auto treeB = sortedTree (b, hasLinks);
    if (hasLinks || treeA != treeB)
        return false;

    for (const auto& path : treeA)
    {
        const auto fileA = childNamed (a, path), fileB = childNamed (b, path);
        // The trees hold paths without kinds, so an empty folder and a file of the same name are
        // told apart here.
        const bool folderA = RegularFile::isFolder (fileA);
        if (folderA != RegularFile::isFolder (fileB))
            return false;
        if (! folderA && ! sameBytes (fileA, fileB))
            return false;
    }

    return true;
}
