#pragma once

#include <juce_core/juce_core.h>

// A regular file opened by RegularFile: read only up to the length it had when it was opened
// (bytes written on after that are not seen, so a growing file still ends), and stopped, as if
// it ended there, once ReadCancellation says so.
class RegularFileStream : public juce::InputStream
{
public:
    ~RegularFileStream() override;

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    // The bytes the file keeps on disk: far fewer than its length for a sparse file, whose holes
    // read as zeros without being stored.
    juce::int64 storedBytes() const noexcept { return stored; }

    // True once a read ended early, for a cancellation or an error of the disk.
    bool wasCutShort() const noexcept { return cutShort; }

    const juce::File& getFile() const noexcept { return file; }

private:
    friend class RegularFile;
    RegularFileStream (int descriptor, juce::int64 lengthAtOpen, juce::int64 storedAtOpen, juce::File openedFile);

    const int fd;
    const juce::int64 length, stored;
    const juce::File file;
    juce::int64 position = 0;
    bool cutShort = false;
};
