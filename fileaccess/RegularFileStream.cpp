/*
 * Reads through pread at a position the object tracks itself, bounded by the length taken at
 * opening, and closes the descriptor it was given when destroyed.
 */
#include "RegularFileStream.h"

#include "ReadCancellation.h"

#include <cerrno>
#include <unistd.h>

RegularFileStream::RegularFileStream (int descriptor, juce::int64 lengthAtOpen, juce::int64 storedAtOpen, juce::File openedFile)
    : fd (descriptor), length (lengthAtOpen), stored (storedAtOpen), file (std::move (openedFile))
{
}

RegularFileStream::~RegularFileStream()
{
    ::close (fd);
}

int RegularFileStream::read (void* destination, int maxBytes)
{
    if (maxBytes <= 0 || position >= length)
        return 0;

    // Asked once per call, so a large request is not interrupted midway.
    if (ReadCancellation::stopRequested())
    {
        cutShort = true;
        return 0;
    }

    const auto wanted = (size_t) juce::jmin ((juce::int64) maxBytes, length - position);
    size_t done = 0;

    while (done < wanted)
    {
        const auto got = ::pread (fd, static_cast<char*> (destination) + done, wanted - done, (off_t) (position + (juce::int64) done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // Only an error sets the flag; end of file (0) leaves it as it was.
            cutShort = cutShort || got < 0;
            break; // the file was cut shorter since it was opened, or the disk failed
        }
        done += (size_t) got;
    }

    position += (juce::int64) done;
    return (int) done;
}

bool RegularFileStream::setPosition (juce::int64 newPosition)
{
    // With length 100, asking for 150 moves to 100 and returns false.
    position = juce::jlimit ((juce::int64) 0, length, newPosition);
    return position == newPosition;
}
