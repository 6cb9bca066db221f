#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What a file was when it was read: its device, inode, size and the times of its last change
// of content and of status. A file whose stamp is unchanged holds what was read from it; any
// write, replacement or move over it gives it a new stamp.
struct FileStamp
{
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0, changedNs = 0;

    // The stamp of `file` now (links followed); an empty stamp when it cannot be read.
    static FileStamp of (const juce::File& file);

    bool isKnown() const noexcept { return size >= 0; }

    bool operator== (const FileStamp& other) const noexcept;
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};
