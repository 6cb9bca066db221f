#include "HydrogenArchive.h"

#include "HydrogenKitReader.h"
#include "ImportStaging.h"
#include "KitInstaller.h"

#include "pad/LoadedSample.h"

#include "fileaccess/ReadCancellation.h"
#include "fileaccess/RegularFile.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
    // Lets the unique_ptr free the reader on every way out; archive_read_free also closes an
    // archive that is still open.
    struct ArchiveCloser
    {
        void operator() (archive* a) const noexcept { archive_read_free (a); }
    };
    using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

    // Only the compressions and the container Hydrogen writes: libarchive's other filters may
    // start external programs.
    ArchivePtr openReader()
    {
        ArchivePtr reader (archive_read_new());
        if (reader != nullptr)
        {
            // Filters and formats have to be registered before the archive is opened, since
            // opening picks from those known by then.
            archive_read_support_filter_gzip (reader.get());
            archive_read_support_filter_bzip2 (reader.get());
            archive_read_support_filter_xz (reader.get());
            archive_read_support_format_tar (reader.get());
            archive_read_support_format_gnutar (reader.get());
        }
        return reader;
    }

    // The folders of an entry's path, or why it may not be unpacked.
    juce::String splitPath (const char* rawPath, juce::StringArray& parts)
    {
        // Tested before a String is made of it, because String::fromUTF8 expects valid UTF-8.
        if (rawPath == nullptr || ! juce::CharPointer_UTF8::isValidString (rawPath, (int) strlen (rawPath)))
            return "an entry's name is not readable text";

        const auto path = juce::String::fromUTF8 (rawPath);
        // The colon in second place catches drive paths such as "C:\Kit". Backslashes count as
        // separators on every platform, here and in the split below.
        if (path.startsWithChar ('/') || path.startsWithChar ('\\') || (path.length() > 1 && path[1] == ':'))
            return "the entry \"" + path + "\" has an absolute path";

        juce::StringArray tokens;
        tokens.addTokens (path, "/\\", "");

        for (const auto& token : tokens)
        {
            if (token == "..")
                return "the entry \"" + path + "\" points outside its folder";
            // The framework's folder listing passes over names made only of dots, so such an
            // entry could never be cleaned away with the rest of a refused or replaced kit.
            if (token.length() > 2 && token.containsOnly ("."))
                return "the entry \"" + path + "\" has a name made only of dots";
            // Doubled and trailing slashes give empty tokens, which are dropped along with ".":
            // "./Kit//kick.wav" becomes "Kit" and "kick.wav".
            if (token.isNotEmpty() && token != ".")
                parts.add (token);
        }

        // unpackEntry reads parts[0] without asking, so success has to mean at least one part.
        if (parts.isEmpty())
            return "an entry has an empty name";

        return {};
    }

    // A file below `base` built from checked names only: the framework's path parsing would read
    // a name starting with "~" as the home folder.
    juce::File childOf (const juce::File& base, const juce::StringArray& parts)
    {
        auto path = base.getFullPathName();
        for (const auto& part : parts)
            path << "/" << part;
        return juce::File (path);
    }

    class Unpacker
    {
    public:
        Unpacker (const juce::File& stagingFolder, juce::int64 limit) : staging (stagingFolder), byteLimit (limit) {}

        // Empty on success.
        juce::String unpackAll (archive* reader)
        {
            archive_entry* entry = nullptr;
            int entries = 0;

            for (;;)
            {
                const int status = archive_read_next_header (reader, &entry);
                if (status == ARCHIVE_EOF)
                    break;
                if (status != ARCHIVE_OK)
                    return "the archive is damaged (" + juce::String::fromUTF8 (archive_error_string (reader) != nullptr ? archive_error_string (reader) : "unreadable") + ")";

                if (ReadCancellation::stopRequested())
                    return ReadCancellation::reason();

                if (++entries > HydrogenArchive::maxEntries)
                    return "the archive holds more than " + juce::String (HydrogenArchive::maxEntries) + " entries";

                const auto error = unpackEntry (reader, entry);
                if (error.isNotEmpty())
                    return error;
            }

            if (topFolder.isEmpty())
                return "the archive is empty";

            if (! childOf (staging, { topFolder, "drumkit.xml" }).existsAsFile())
                return "the archive holds no drumkit.xml in its folder \"" + topFolder + "\"";

            return {};
        }

        // Set by the first entry that passes the checks on its path and type. unpackFrom reads it
        // after success, as the name the kit is installed under.
        juce::String topFolder;

    private:
        // Makes every check on the name and type before anything is written for this entry.
        juce::String unpackEntry (archive* reader, archive_entry* entry)
        {
            juce::StringArray parts;
            const auto pathError = splitPath (archive_entry_pathname (entry), parts);
            if (pathError.isNotEmpty())
                return pathError;

            const auto type = archive_entry_filetype (entry);
            // A hard link can carry the type of a regular file, so the link names are asked for as
            // well as the type.
            if (archive_entry_hardlink (entry) != nullptr || archive_entry_symlink (entry) != nullptr || type == AE_IFLNK)
                return "the entry \"" + parts.joinIntoString ("/") + "\" is a link";
            if (type != AE_IFREG && type != AE_IFDIR)
                return "the entry \"" + parts.joinIntoString ("/") + "\" is neither a file nor a folder";

            // A single part is acceptable for a folder, which is then the kit folder itself.
            if (type == AE_IFREG && parts.size() == 1)
                return "the archive holds the file \"" + parts[0] + "\" outside a kit folder";

            // A leading dot could also clash with ".previous", the name under which unpackFrom
            // sets an existing kit aside in the staging folder.
            if (parts[0].startsWithChar ('.') || parts[0].startsWithChar ('~'))
                return "\"" + parts[0] + "\" is no name for a kit folder";

            if (topFolder.isEmpty())
                topFolder = parts[0];
            else if (parts[0] != topFolder)
                return "the archive holds more than one folder (\"" + topFolder + "\" and \"" + parts[0] + "\")";

            // Tests the finished path once more, as File has parsed it, independently of the
            // checks on its parts.
            const auto target = childOf (staging, parts);
            if (! target.isAChildOf (staging))
                return "the entry \"" + parts.joinIntoString ("/") + "\" points outside its folder";

            // Creating a folder that already exists succeeds, so a folder entry may follow its own
            // files.
            if (type == AE_IFDIR)
                return target.createDirectory() ? juce::String() : "cannot create the folder \"" + parts.joinIntoString ("/") + "\"";

            return writeFile (reader, target, parts.joinIntoString ("/"));
        }

        // Written plainly, without a flush per file: the whole kit is flushed once before it
        // moves into place (see KitInstaller).
        juce::String writeFile (archive* reader, const juce::File& target, const juce::String& name)
        {
            // A folder entry may come after its files, or not at all.
            if (! target.getParentDirectory().createDirectory() || target.isDirectory())
                return "cannot write \"" + name + "\"";

            const int fd = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0)
                return "cannot write \"" + name + "\"";

            const auto error = copyData (reader, fd, name);
            return ::close (fd) == 0 || error.isNotEmpty() ? error : "cannot write \"" + name + "\" (disk full?)";
        }

        juce::String copyData (archive* reader, int fd, const juce::String& name)
        {
            char buffer[65536];
            for (;;)
            {
                if (ReadCancellation::stopRequested())
                    return ReadCancellation::reason();

                const auto got = archive_read_data (reader, buffer, sizeof (buffer));
                if (got == 0)
                    return {};
                if (got < 0)
                    return "the archive is damaged inside \"" + name + "\"";

                written += (juce::int64) got;
                if (written > byteLimit)
                    return "the archive unpacks to more than " + juce::File::descriptionOfSizeInBytes (byteLimit);

                for (la_ssize_t done = 0; done < got;)
                {
                    const auto put = ::write (fd, buffer + done, (size_t) (got - done));
                    if (put < 0 && errno == EINTR)
                        continue;
                    if (put <= 0)
                        return "cannot write \"" + name + "\" (disk full?)";
                    done += put;
                }
            }
        }

        const juce::File staging;
        const juce::int64 byteLimit;
        // Total over all files of the archive, never reset, so many small files reach the limit as
        // surely as one large one.
        juce::int64 written = 0;
    };

    // libarchive reads the archive through RegularFile's stream, not by its path: pieces of a
    // file's length at opening, each after asking ReadCancellation.
    struct StreamSource
    {
        RegularFileStream& stream;
        char buffer[65536];

        static la_ssize_t read (archive*, void* self, const void** data)
        {
            auto& source = *static_cast<StreamSource*> (self);
            *data = source.buffer;
            const auto got = source.stream.read (source.buffer, (int) sizeof (source.buffer));
            return source.stream.wasCutShort() ? -1 : (la_ssize_t) got;
        }
    };

    HydrogenArchive::Unpacked refuse (const juce::String& sourceName, const juce::String& why)
    {
        return { {}, sourceName + ": " + why, {} };
    }

    // The samples a kit names, smallest file first.
    juce::Array<juce::File> samplesOf (const KitDescription& kit)
    {
        juce::Array<juce::File> files;
        for (int i = 0; i < juce::jmin (kit.numPads, (int) kit.pads.size()); ++i)
        {
            const auto& source = kit.pads[(size_t) i].sample;
            files.addIfNotAlreadyThere (source.path);
            for (const auto& layer : source.layers)
                for (const auto& sample : layer.samples)
                    files.addIfNotAlreadyThere (sample.path);
        }
        files.removeAllInstancesOf (juce::File());

        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getSize() < b.getSize(); });
        return files;
    }

    // A staged kit is installed only when its drumkit.xml reads and some sample of it decodes.
    // A few of the smallest samples are decoded, enough to tell a kit from a box of damaged
    // files without decoding the kit twice; the load then marks any other that fails. Files too
    // large to decode without the load's memory budget are left to the load: a kit of nothing
    // but such files goes in unchecked.
    juce::String checkStagedKit (const juce::File& kitFolder, const juce::String& archiveName)
    {
        const auto inArchive = [&] (const juce::String& text) {
            return text.replace (kitFolder.getParentDirectory().getFullPathName() + "/", "");
        };

        const auto read = HydrogenKitReader::read (kitFolder.getChildFile ("drumkit.xml"));
        if (! read.succeeded())
            return inArchive (read.error);

        const auto samples = samplesOf (read.kit);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        constexpr int maxTried = 8;
        constexpr std::int64_t largestSampleTried = 64 * 1024 * 1024;
        juce::StringArray tried;

        for (const auto& sample : samples)
        {
            if (! sample.existsAsFile() || ! sample.isAChildOf (kitFolder))
                continue;
            // A sample too large to try cheaply counts once its header reads as audio: decoding
            // it here would take what the load's memory budget is there to refuse.
            const auto bytes = LoadedSample::bytesToDecode (sample, formats, 0.0);
            if (bytes > largestSampleTried || (bytes > 0 && LoadedSample::decode (sample, formats) != nullptr))
                return {};
            tried.add ("\"" + inArchive (sample.getFullPathName()) + "\"");
            if (tried.size() == maxTried)
                break;
        }

        if (tried.isEmpty())
            return "no sample that " + archiveName + "/drumkit.xml names is in the archive";

        return "its samples do not decode (tried " + tried.joinIntoString (", ") + "), so the kit is not installed";
    }

    // Unpacks into a hidden staging folder beside the kits, checks the kit there and only then
    // moves it into place, under a free name if its own is taken: a refused or damaged archive
    // leaves the folder of kits as it was, and an installed kit is never touched.
    HydrogenArchive::Unpacked unpackFrom (archive* reader, int openStatus, const juce::File& kitsFolder,
                                          const juce::String& sourceName, juce::int64 byteLimit)
    {
        if (openStatus != ARCHIVE_OK)
            return refuse (sourceName, "damaged, or not a kit archive (a compressed tar file)");

        const bool hadKitsFolder = kitsFolder.isDirectory();
        juce::String error;
        KitInstaller::Installed installed;
        {
            const ImportStaging staging (kitsFolder);

            if (staging.folder() == juce::File())
                return refuse (sourceName, "cannot write to " + kitsFolder.getFullPathName());

            Unpacker unpacker (staging.folder(), byteLimit);
            error = unpacker.unpackAll (reader);

            if (error.isEmpty())
            {
                const auto stagedKit = childOf (staging.folder(), { unpacker.topFolder });
                error = checkStagedKit (stagedKit, unpacker.topFolder);

                if (error.isEmpty())
                {
                    installed = KitInstaller::install (stagedKit, kitsFolder, unpacker.topFolder);
                    error = installed.error;
                }
            }
        }

        if (error.isNotEmpty())
        {
            if (! hadKitsFolder && kitsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles) == 0)
                kitsFolder.deleteFile();
            return refuse (sourceName, error);
        }

        return { installed.kitFolder, {}, installed.notice };
    }
}

// Only names the folder; unpackFrom creates it when a kit is first unpacked there.
juce::File HydrogenArchive::defaultKitsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Kovalto/Kits");
}

HydrogenArchive::Unpacked HydrogenArchive::unpack (const juce::File& archiveFile, const juce::File& kitsFolder)
{
    const auto name = archiveFile.getFullPathName();
    auto opened = RegularFile::open (archiveFile, RegularFile::Kind::archive);
    if (opened.stream == nullptr)
        return { {}, opened.error, {} };

    auto reader = openReader();
    if (reader == nullptr)
        return refuse (name, "out of memory");

    auto source = std::make_unique<StreamSource> (StreamSource { *opened.stream, {} });
    const int status = archive_read_open (reader.get(), source.get(), nullptr, &StreamSource::read, nullptr);
    auto unpacked = unpackFrom (reader.get(), status, kitsFolder, name, maxUnpackedBytes);

    if (! unpacked.succeeded() && ReadCancellation::stopRequested())
        return refuse (name, ReadCancellation::reason());

    return unpacked;
}

// libarchive reads the data where it lies, so the buffer must stay valid until this returns.
// `sourceName` only labels error messages.
HydrogenArchive::Unpacked HydrogenArchive::unpack (const void* data, size_t numBytes, const juce::File& kitsFolder,
                                                   const juce::String& sourceName, juce::int64 byteLimit)
{
    auto reader = openReader();
    if (reader == nullptr)
        return refuse (sourceName, "out of memory");

    const int status = archive_read_open_memory (reader.get(), data, numBytes);
    return unpackFrom (reader.get(), status, kitsFolder, sourceName, byteLimit);
}

KitReadResult HydrogenArchive::read (const juce::File& archiveFile, const juce::File& kitsFolder)
{
    const auto unpacked = unpack (archiveFile, kitsFolder);
    if (! unpacked.succeeded())
        return KitReadResult::failure (unpacked.error);

    auto result = HydrogenKitReader::read (unpacked.kitFolder.getChildFile ("drumkit.xml"));
    if (unpacked.notice.isNotEmpty())
        result.notices.add (unpacked.notice);
    return result;
}
