#pragma once

#include <juce_core/juce_core.h>

// Writes a file whole or not at all: the bytes go to a new temporary file in the target's folder,
// are flushed to the disk, and only then replace the target in one rename. Whatever fails on the
// way (a folder that is not writable or is a file, a full disk, a name too long), the old file
// is as it was and the result says why, naming the file. A target that is a link keeps the link:
// the file it leads to is the one replaced.
class WholeFileWriter
{
public:
    static juce::Result write (const juce::File& target, const void* data, size_t numBytes);
};
