#include "ChunkSizeCheck.h"

namespace
{
    bool isTag (const char* bytes, const char* tag) { return std::memcmp (bytes, tag, 4) == 0; }

}

bool ChunkSizeCheck::chunksFitIn (juce::InputStream& in)
{
    char header[12] = {};
    if (in.read (header, 12) != 12)
        return true;

    const bool riff = isTag (header, "RIFF") || isTag (header, "RF64");
    const bool iff = isTag (header, "FORM");

    if (! riff && ! iff)
        return true;

    const auto fileSize = in.getTotalLength();

    while (in.getPosition() + 8 <= fileSize)
    {
        char id[4];
        in.read (id, 4);
        const auto size = (juce::int64) (juce::uint32) (riff ? in.readInt() : in.readIntBigEndian());
        const auto remaining = fileSize - in.getPosition();

        if (size > remaining)
            return isTag (id, "data") || isTag (id, "SSND"); // audio cut short, or RF64's placeholder

        in.setPosition (in.getPosition() + size + (size & 1)); // chunks are padded to even sizes
    }

    return true;
}
