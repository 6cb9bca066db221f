/*
 * Takes a file's identity, size and times from a single stat call, and compares stamps field by
 * field.
 */
#include "FileStamp.h"

#include <sys/stat.h>

FileStamp FileStamp::of (const juce::File& file)
{
    struct stat info {};

    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    FileStamp stamp;
    stamp.device = (std::uint64_t) info.st_dev;
    stamp.inode = (std::uint64_t) info.st_ino;
    stamp.size = (std::int64_t) info.st_size;
    // Widened before multiplying, so the sum stays in 64 bits: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = (std::int64_t) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = (std::int64_t) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

// Two empty stamps compare equal, so a match tells something only when isKnown() holds.
bool FileStamp::operator== (const FileStamp& other) const noexcept
{
    return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs
        && changedNs == other.changedNs;
}
