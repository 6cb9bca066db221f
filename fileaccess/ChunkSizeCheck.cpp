#include "ChunkSizeCheck.h"

#include "formats/SafeXmlParser.h"

#include <algorithm>

namespace
{
    bool isTag (const char* bytes, const char* tag) { return std::memcmp (bytes, tag, 4) == 0; }

    // An AIFF marker or comment takes at least this many bytes (a marker: id, position and an
    // empty, padded name; a comment: time stamp, marker id and an empty text's length).
    constexpr juce::int64 minAiffListEntryBytes = 8;

    // The entry count at the start of an AIFF MARK or COMT chunk. JUCE's reader reads as many
    // entries as it states, far past the chunk: 65535 of them take seconds.
    bool listFitsInChunk (juce::InputStream& in, const char* id, juce::int64 size)
    {
        if (! isTag (id, "MARK") && ! isTag (id, "COMT"))
            return true;

        const auto start = in.getPosition();
        const auto entries = size >= 2 ? (juce::int64) (juce::uint16) in.readShortBigEndian() : 0;
        in.setPosition (start);
        return 2 + entries * minAiffListEntryBytes <= size;
    }

    // JUCE's AIFF reader walks a "cate" chunk's category tags in steps of 50 (118 after an Apple
    // genre), reading three bytes at each step without checking that three are left. This walks
    // the same steps and says whether each one has them.
    bool categoryTagsFitInChunk (juce::InputStream& in, const char* id, juce::int64 size)
    {
        if (! isTag (id, "cate"))
            return true;

        static const juce::StringArray appleGenres { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic",
                                                     "Cinematic/New Age", "Orchestral", "Country/Folk", "Experimental",
                                                     "Other Genre" };
        const auto start = in.getPosition();
        juce::MemoryBlock payload;
        in.skipNextBytes (4);
        in.readIntoMemoryBlock (payload, (ssize_t) size - 4); // as the reader does: below 4, the rest of the file
        in.setPosition (start);

        const auto* bytes = static_cast<const char*> (payload.getData());
        const auto length = (juce::int64) payload.getSize();
        const auto isValidTag = [&] (juce::int64 at) {
            return length - at >= 3 && juce::CharacterFunctions::isUpperCase ((juce::juce_wchar) bytes[at])
                && juce::CharacterFunctions::isLowerCase ((juce::juce_wchar) bytes[at + 1])
                && juce::CharacterFunctions::isLowerCase ((juce::juce_wchar) bytes[at + 2]);
        };

        for (juce::int64 at = 0; at < length;)
        {
            if (length - at < 3)
                return false;

            const bool genre = isValidTag (at) && appleGenres.contains (juce::String::fromUTF8 (bytes + at, (int) (length - at)));
            at += genre ? 118 : 50;

            if (at < length && bytes[at] == 0)
            {
                if (at + 52 < length && isValidTag (at + 50))          at += 50;
                else if (at + 120 < length && isValidTag (at + 118))   at += 118;
                else if (at + 170 < length && isValidTag (at + 168))   at += 168;
            }
        }
        return true;
    }

    // JUCE's WAV reader parses these chunks' text as XML with the framework's parser, which must
    // not see what SafeXmlParser refuses (it can loop for ever, exhaust the stack or read past
    // the text).
    bool xmlIsSafeToParse (juce::InputStream& in, const char* id, juce::int64 size)
    {
        if (! isTag (id, "iXML") && ! isTag (id, "axml"))
            return true;

        juce::MemoryBlock text;
        in.readIntoMemoryBlock (text, (ssize_t) size);

        // The parser steps over a lead byte's announced bytes without looking at them, and other
        // code of its reads them checked: text that is not UTF-8 (the format asks for UTF-8) sets
        // the two apart, and the parser then reads past the end.
        if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (text.getData()), (int) text.getSize()))
            return false;

        return SafeXmlParser::isWithinLimits (text.toString());
    }

    // The chunks JUCE's WAV reader reads; any other chunk of length 0 ends its walk.
    bool isWavChunkJuceReads (const char* id)
    {
        for (const auto* tag : { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "LIST", "axml", "iXML", "acid", "Trkn", "ds64" })
            if (isTag (id, tag))
                return true;
        return false;
    }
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

    // Walk the chunks the way the WAV reader does: up to the end the RIFF header states, and not
    // past an unknown empty chunk. Some writers leave out the pad byte after an odd-sized chunk;
    // the reader then stops at the misread chunk, and so must this walk, or it reads the later
    // chunks' text as sizes and refuses a file that plays.
    auto end = fileSize;
    if (isTag (header, "RIFF"))
        end = std::min (fileSize, 8 + (juce::int64) (juce::uint32) juce::ByteOrder::littleEndianInt (header + 4));

    // An RF64 file's audio size is in its leading ds64 chunk, and the reader takes that one
    // whatever the data chunk states: it then walks on to the chunks after the audio.
    juce::int64 rf64DataSize = 0;

    // The reader reads a chunk whose header starts before that end, even one running past it.
    while (in.getPosition() < end && in.getPosition() + 8 <= fileSize)
    {
        const auto isFirstChunk = in.getPosition() == 12;
        char id[4];
        in.read (id, 4);
        auto size = (juce::int64) (juce::uint32) (riff ? in.readInt() : in.readIntBigEndian());

        if (isTag (header, "RF64") && isFirstChunk && isTag (id, "ds64") && size >= 28)
        {
            const auto chunkStart = in.getPosition();
            in.skipNextBytes (8); // the RIFF size
            rf64DataSize = in.readInt64();
            in.setPosition (chunkStart);
        }
        else if (isTag (id, "data") && rf64DataSize > 0)
        {
            size = rf64DataSize;
        }

        const auto remaining = fileSize - in.getPosition();

        if (size > remaining)
            return isTag (id, "data") || isTag (id, "SSND"); // audio cut short, or RF64's placeholder

        if (riff && size == 0 && ! isWavChunkJuceReads (id))
            return true;

        const auto chunkStart = in.getPosition();

        if (iff ? ! listFitsInChunk (in, id, size) || ! categoryTagsFitInChunk (in, id, size) : ! xmlIsSafeToParse (in, id, size))
            return false;

        in.setPosition (chunkStart + size + (size & 1)); // chunks are padded to even sizes
    }

    return true;
}
