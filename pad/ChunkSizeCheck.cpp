#include "ChunkSizeCheck.h"

#include <algorithm>

namespace
{
    bool isTag (const char* bytes, const char* tag) { return std::memcmp (bytes, tag, 4) == 0; }

    // The chunks JUCE's WAV reader reads; any other chunk of length 0 ends its walk.
    bool isWavChunkJuceReads (const char* id)
    {
        for (const auto* tag : { "fmt ", "data", "bext", "smpl", "inst", "cue ", "LIST", "axml", "iXML", "acid", "Trkn", "ds64" })
            if (isTag (id, tag))
                return true;
        return false;
    }
}

bool ChunkSizeCheck::chunksFitInFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return true; // the reader will find nothing to open either

    char header[12] = {};
    if (in.read (header, 12) != 12)
        return true;

    const bool riff = isTag (header, "RIFF") || isTag (header, "RF64");
    const bool iff = isTag (header, "FORM");

    if (! riff && ! iff)
        return true;

    const auto fileSize = in.getTotalLength();

    // Walk the chunks the way the WAV reader does: up to the end the RIFF header states, and not
    // past an unknown empty chunk. Some writers leave out the pad byte after an odd-sized chunk;
    // the reader then stops at the misread chunk, and so must this walk, or it reads the later
    // chunks' text as sizes and refuses a file that plays.
    auto end = fileSize;
    if (isTag (header, "RIFF"))
        end = std::min (fileSize, 8 + (juce::int64) (juce::uint32) juce::ByteOrder::littleEndianInt (header + 4));

    while (in.getPosition() + 8 <= end)
    {
        char id[4];
        in.read (id, 4);
        const auto size = (juce::int64) (juce::uint32) (riff ? in.readInt() : in.readIntBigEndian());
        const auto remaining = fileSize - in.getPosition();

        if (size > remaining)
            return isTag (id, "data") || isTag (id, "SSND"); // audio cut short, or RF64's placeholder

        if (riff && size == 0 && ! isWavChunkJuceReads (id))
            return true;

        in.setPosition (in.getPosition() + size + (size & 1)); // chunks are padded to even sizes
    }

    return true;
}
