#include "RegularFile.h"

#include "ReadCancellation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr juce::int64 mebibyte = 1024 * 1024;

    juce::String describe (RegularFile::Kind kind)
    {
        switch (kind)
        {
            case RegularFile::Kind::kitDocument: return "a kit document";
            case RegularFile::Kind::sfzText:     return "an SFZ file";
            case RegularFile::Kind::archive:     return "a kit archive";
            case RegularFile::Kind::sample:      return "a sample";
            case RegularFile::Kind::midiFile:    return "a MIDI file";
        }
        return "a file";
    }

    juce::String notRegular (const juce::File& file)
    {
        return file.getFullPathName() + " is not a regular file";
    }

    juce::String systemError (const juce::File& file, int error)
    {
        if (error == ENOENT || error == ENOTDIR)
            return file.getFullPathName() + ": no such file";

        return file.getFullPathName() + " cannot be read (" + juce::String (std::strerror (error)) + ")";
    }
}

juce::int64 RegularFile::maxBytes (Kind kind) noexcept
{
    switch (kind)
    {
        // Kovalto's own kit files hold every layer of every pad: a 64-pad kit of 3,000 layers
        // takes about 32 MB, and the writer refuses a kit this limit would not open again.
        case Kind::kitDocument: return 64 * mebibyte;
        case Kind::sfzText:     return 8 * mebibyte;
        case Kind::archive:     return 8192 * mebibyte;
        case Kind::sample:      return 8192 * mebibyte; // RF64 files go past 4 GiB
        case Kind::midiFile:    return 64 * mebibyte;   // a long song with dense controllers takes a few MB
    }
    return 0;
}

bool RegularFile::isRegular (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool RegularFile::isFolder (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

RegularFile::Opened RegularFile::open (const juce::File& file, Kind kind)
{
    const auto path = file.getFullPathName();
    struct stat before {};

    // Looked at before opening, so that a FIFO or device is never opened at all.
    if (::stat (path.toRawUTF8(), &before) != 0)
        return { nullptr, systemError (file, errno) };

    if (! S_ISREG (before.st_mode))
        return { nullptr, notRegular (file) };

    if ((juce::int64) before.st_size > maxBytes (kind))
        return { nullptr, path + " is larger than " + juce::String (maxBytes (kind) / mebibyte) + " MB, more than "
                              + describe (kind) + " may be" };

    // Non-blocking as well, for a path swapped for a FIFO between the two looks; the check after
    // opening then refuses it.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return { nullptr, systemError (file, errno) };

    struct stat opened {};
    if (::fstat (fd, &opened) != 0 || ! S_ISREG (opened.st_mode) || opened.st_ino != before.st_ino
        || opened.st_dev != before.st_dev || (juce::int64) opened.st_size > maxBytes (kind))
    {
        ::close (fd);
        return { nullptr, notRegular (file) };
    }

    const auto stored = (juce::int64) opened.st_blocks * 512;
    return { std::unique_ptr<RegularFileStream> (new RegularFileStream (fd, (juce::int64) opened.st_size, stored, file)), {} };
}

RegularFile::Contents RegularFile::readWhole (const juce::File& file, Kind kind)
{
    auto opened = open (file, kind);
    if (opened.stream == nullptr)
        return { {}, opened.error };

    auto& stream = *opened.stream;
    Contents contents;

    try
    {
        contents.bytes.setSize ((size_t) stream.getTotalLength());
    }
    catch (const std::bad_alloc&)
    {
        return { {}, file.getFullPathName() + " cannot be read (out of memory)" };
    }

    // Pieces small enough that a cancellation is seen within milliseconds even on a slow disk.
    constexpr int piece = 1 << 20;
    size_t done = 0;

    while (done < contents.bytes.getSize())
    {
        const auto wanted = (int) juce::jmin ((size_t) piece, contents.bytes.getSize() - done);
        const auto got = stream.read (static_cast<char*> (contents.bytes.getData()) + done, wanted);

        if (got <= 0)
            break;
        done += (size_t) got;
    }

    if (ReadCancellation::stopRequested())
        return { {}, file.getFullPathName() + ": " + ReadCancellation::reason() };

    if (stream.wasCutShort())
        return { {}, file.getFullPathName() + " cannot be read (a read failed)" };

    contents.bytes.setSize (done); // a file cut shorter since it was opened: what it holds now
    return contents;
}
