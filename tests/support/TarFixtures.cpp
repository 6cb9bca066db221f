/*
 * Builds tar archives in memory from a list of entries, and lists folder trees as sorted text so
 * that tests can compare what is on disk. Both archive makers share pack and differ only in the
 * gzip filter. Entry paths and link targets are handed to libarchive as given, which is how a test
 * gets an archive with unusual ones.
 */
#include "TarFixtures.h"

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace fixtures
{
    namespace
    {
        juce::MemoryBlock pack (const std::vector<TarEntry>& entries, bool gzip)
        {
            // Room for each entry's headers (a long name takes an extended header too), its
            // content and the padding of the last block; compression never grows the data by
            // more than a little framing. Left unfilled: the fuzzer packs an archive per input.
            size_t capacity = 64 * 1024;
            // One file "a.wav" with 100 bytes of content reserves 65536 + 100 + 10 + 2048 = 67694
            // bytes.
            for (const auto& e : entries)
                capacity += e.content.getNumBytesAsUTF8() + e.bytes.getSize() + 2 * e.path.getNumBytesAsUTF8() + 2048;

            std::unique_ptr<char[]> buffer (new char[capacity]);
            size_t used = 0;

            auto* writer = archive_write_new();
            if (gzip)
                archive_write_add_filter_gzip (writer);
            // The format and filter must be chosen before the archive is opened. Pax restricted
            // adds extended headers only to entries that need them, and with no filter added the
            // output is plain tar.
            archive_write_set_format_pax_restricted (writer);
            archive_write_open_memory (writer, buffer.get(), capacity, &used);

            for (const auto& e : entries)
            {
                auto* entry = archive_entry_new();
                archive_entry_set_pathname (entry, e.path.toRawUTF8());
                archive_entry_set_perm (entry, 0644);

                switch (e.type)
                {
                    case TarEntry::Type::file:
                        archive_entry_set_filetype (entry, AE_IFREG);
                        // The size goes into the header, ahead of the data, so it must be picked
                        // by the same rule as the bytes written below.
                        archive_entry_set_size (entry, (la_int64_t) (e.bytes.isEmpty() ? e.content.getNumBytesAsUTF8() : e.bytes.getSize()));
                        break;
                    case TarEntry::Type::folder:
                        archive_entry_set_filetype (entry, AE_IFDIR);
                        // Replaces the 0644 set above, since a folder needs its execute bits to be
                        // entered.
                        archive_entry_set_perm (entry, 0755);
                        break;
                    case TarEntry::Type::symlink:
                        archive_entry_set_filetype (entry, AE_IFLNK);
                        archive_entry_set_symlink (entry, e.content.toRawUTF8());
                        break;
                    case TarEntry::Type::hardlink:
                        archive_entry_set_filetype (entry, AE_IFREG);
                        // A hard link is a regular entry that names its target and carries no
                        // data, so no size is set.
                        archive_entry_set_hardlink (entry, e.content.toRawUTF8());
                        break;
                }

                archive_write_header (writer, entry);
                if (e.type == TarEntry::Type::file && ! e.bytes.isEmpty())
                    archive_write_data (writer, e.bytes.getData(), e.bytes.getSize());
                else if (e.type == TarEntry::Type::file)
                    archive_write_data (writer, e.content.toRawUTF8(), e.content.getNumBytesAsUTF8());
                archive_entry_free (entry);
            }

            // Closing flushes the compressor and writes the end-of-archive blocks, so `used` is
            // final only after this.
            archive_write_close (writer);
            archive_write_free (writer);
            return { buffer.get(), used };
        }
    }

    juce::MemoryBlock makeTarGz (const std::vector<TarEntry>& entries) { return pack (entries, true); }
    juce::MemoryBlock makeTar (const std::vector<TarEntry>& entries) { return pack (entries, false); }

    juce::StringArray listTree (const juce::File& folder)
    {
        juce::StringArray paths;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            paths.add (entry.getFile().getRelativePathFrom (folder));
        // Directory order depends on the file system; sorting makes listings comparable.
        paths.sort (false);
        return paths;
    }

    juce::StringArray listTreeWithHashes (const juce::File& folder)
    {
        juce::StringArray lines;
        // Linked folders are listed but not entered, so a link pointing outside the tree or back
        // up it adds nothing from there.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
        {
            const auto file = entry.getFile();
            auto line = file.getRelativePathFrom (folder);

            // lstat describes the link itself, where stat would follow it. Zeroed first, so a
            // failed call leaves mode 0 and the entry is listed as not a file.
            struct stat info {};
            ::lstat (file.getFullPathName().toRawUTF8(), &info);

            // Only regular files are opened: reading a FIFO could block forever, so it is listed
            // by its mode, 4096. Folders end in a slash.
            if (S_ISLNK (info.st_mode))
                line << " -> " << file.getLinkedTarget().getFullPathName();
            else if (! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode))
                line << " (not a file: mode " << juce::String ((int) (info.st_mode & S_IFMT)) << ")";
            else if (S_ISREG (info.st_mode))
            {
                juce::MemoryBlock bytes;
                file.loadFileAsData (bytes);
                // std::hash is only sure to repeat within one run, so compare listings made by the
                // same process.
                line << " " << juce::String::toHexString ((juce::int64) std::hash<std::string_view>() (
                                   std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize())));
            }
            else
                line << "/";

            lines.add (line);
        }
        lines.sort (false);
        return lines;
    }
}
