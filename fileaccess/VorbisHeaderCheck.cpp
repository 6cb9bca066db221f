#include "VorbisHeaderCheck.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace
{
    // No real encoder writes header packets anywhere near this big; cover art in a comment
    // header may be larger, and only its first bytes are looked at.
    constexpr size_t maxHeaderPacketBytes = 16 * 1024 * 1024;

    // libvorbisfile gives up looking for the first page after 64 KB of other bytes; looking a
    // little further finds every file it would open. Later pages are looked for to the end.
    constexpr juce::int64 maxBytesBeforeFirstPage = 256 * 1024;

    constexpr int oggHeaderBytes = 27;

    struct OggPage
    {
        bool continued = false, beginsStream = false;
        juce::uint32 serial = 0, sequence = 0;
        std::vector<juce::uint8> lacing, body;
    };

    juce::uint32 littleEndian32 (const juce::uint8* p)
    {
        return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
    }

    // A page at this position as libogg accepts it: capture pattern, version 0, whole, and with
    // a matching checksum (libogg skips pages whose checksum fails, and so must this).
    bool readPageAt (juce::InputStream& in, juce::int64 position, OggPage& page)
    {
        juce::uint8 header[oggHeaderBytes];
        if (! in.setPosition (position) || in.read (header, oggHeaderBytes) != oggHeaderBytes)
            return false;
        if (std::memcmp (header, "OggS", 4) != 0 || header[4] != 0)
            return false;

        page.lacing.resize (header[26]);
        if (in.read (page.lacing.data(), (int) page.lacing.size()) != (int) page.lacing.size())
            return false;

        size_t bodySize = 0;
        for (auto l : page.lacing)
            bodySize += l;
        page.body.resize (bodySize);
        if (in.read (page.body.data(), (int) bodySize) != (int) bodySize)
            return false;

        const auto statedCrc = littleEndian32 (header + 22);
        std::memset (header + 22, 0, 4);
        auto crc = VorbisHeaderCheck::oggChecksum (header, oggHeaderBytes, 0);
        crc = VorbisHeaderCheck::oggChecksum (page.lacing.data(), page.lacing.size(), crc);
        crc = VorbisHeaderCheck::oggChecksum (page.body.data(), page.body.size(), crc);
        if (crc != statedCrc)
            return false;

        page.continued = (header[5] & 1) != 0;
        page.beginsStream = (header[5] & 2) != 0;
        page.serial = littleEndian32 (header + 14);
        page.sequence = littleEndian32 (header + 18);
        return true;
    }

    // The next page at or after `from`, skipping other bytes as libogg's sync does. Returns the
    // position after the page, or -1 when there is none within reach.
    juce::int64 findNextPage (juce::InputStream& in, juce::int64 from, juce::int64 reach, OggPage& page)
    {
        // Pages follow one another in any file that is not damaged.
        if (readPageAt (in, from, page))
            return in.getPosition();

        const auto total = in.getTotalLength();
        const auto limit = juce::jmin (total, from + reach);
        std::vector<char> chunk (64 * 1024);

        for (auto pos = from; pos + oggHeaderBytes <= total && pos < limit;)
        {
            const auto wanted = (int) juce::jmin ((juce::int64) chunk.size(), total - pos);
            if (! in.setPosition (pos) || in.read (chunk.data(), wanted) != wanted)
                return -1;

            for (int i = 0; i + 4 <= wanted && pos + i < limit; ++i)
            {
                // Most bytes of a file are not a page's first: one compare rules them out.
                if (chunk[(size_t) i] != 'O' || std::memcmp (chunk.data() + i, "OggS", 4) != 0)
                    continue;
                if (readPageAt (in, pos + i, page))
                    return in.getPosition();
            }

            pos += juce::jmax (1, wanted - 3);
        }

        return -1;
    }

    // Reads Vorbis header fields: least significant bit first.
    class BitReader
    {
    public:
        BitReader (const std::vector<juce::uint8>& bytes, size_t startByte)
            : data (bytes), bit ((juce::uint64) startByte * 8) {}

        juce::uint64 bitsLeft() const { return (juce::uint64) data.size() * 8 - juce::jmin (bit, (juce::uint64) data.size() * 8); }

        bool read (int count, juce::uint32& value)
        {
            if ((juce::uint64) count > bitsLeft())
                return false;
            value = 0;
            for (int i = 0; i < count; ++i, ++bit)
                value |= (juce::uint32) ((data[(size_t) (bit >> 3)] >> (bit & 7)) & 1) << i;
            return true;
        }

        bool skip (juce::uint64 count)
        {
            if (count > bitsLeft())
                return false;
            bit += count;
            return true;
        }

    private:
        const std::vector<juce::uint8>& data;
        juce::uint64 bit;
    };

    int bitsToHold (juce::uint32 value)
    {
        int bits = 0;
        for (; value != 0; value >>= 1)
            ++bits;
        return bits;
    }

    // value^exponent, or more than `cap` when it is larger than that.
    juce::uint64 powerUpTo (juce::uint64 value, juce::uint32 exponent, juce::uint64 cap)
    {
        juce::uint64 result = 1;
        for (juce::uint32 i = 0; i < exponent && result <= cap; ++i)
            result = value == 0 ? 0 : (result > cap / value ? cap + 1 : result * value);
        return result;
    }

    // The largest count whose dimensions-th power is no more than entries (lookup type 1).
    juce::uint64 latticeValues (juce::uint32 entries, juce::uint32 dimensions)
    {
        auto values = (juce::uint64) std::floor (std::pow ((double) entries, 1.0 / dimensions));
        while (values > 0 && powerUpTo (values, dimensions, entries) > entries)
            --values;
        while (powerUpTo (values + 1, dimensions, entries) <= entries)
            ++values;
        return values;
    }

    bool startsWithVorbisPacket (const std::vector<juce::uint8>& packet, juce::uint8 type)
    {
        return packet.size() >= 7 && packet[0] == type && std::memcmp (packet.data() + 1, "vorbis", 6) == 0;
    }

    bool identificationIsSound (const std::vector<juce::uint8>& packet)
    {
        if (! startsWithVorbisPacket (packet, 1) || packet.size() < 30)
            return false;

        const auto version = littleEndian32 (&packet[7]);
        const auto channels = packet[11];
        const auto rate = littleEndian32 (&packet[12]);
        const auto shortBlock = 1 << (packet[28] & 0x0f);
        const auto longBlock = 1 << (packet[28] >> 4);
        const bool framed = (packet[29] & 1) != 0;

        return version == 0 && channels > 0 && rate > 0 && shortBlock >= 64 && longBlock <= 8192
            && shortBlock <= longBlock && framed;
    }

    // The codeword lengths of one codebook. libvorbis builds its decoding tables from them only
    // when they describe a complete prefix code; when they do not, its first attempt to start
    // decoding fails half way and leaves the later codebooks zeroed, and libvorbisfile's next
    // attempt then decodes audio with those empty books (dimension 0) and divides by zero.
    class CodewordLengths
    {
    public:
        void add (juce::uint32 length, juce::uint32 count)
        {
            if (count == 0)
                return;
            used += count;
            lastLength = length;
            // The codewords' shares of the code space (Kraft's sum), in units of 2^-32.
            space += (juce::uint64) count << (32 - length);
        }

        // Every codeword fits and no code space is left over; libvorbis also takes a book with
        // a single one-bit codeword, or with none at all.
        bool formCompleteCode() const
        {
            constexpr auto whole = (juce::uint64) 1 << 32;
            return used == 0 || space == whole || (used == 1 && lastLength == 1);
        }

    private:
        juce::uint64 used = 0, space = 0;
        juce::uint32 lastLength = 0;
    };

    bool codebookIsSound (BitReader& bits)
    {
        juce::uint32 sync = 0, dimensions = 0, entries = 0, ordered = 0;
        if (! bits.read (24, sync) || sync != 0x564342 || ! bits.read (16, dimensions) || ! bits.read (24, entries)
            || ! bits.read (1, ordered))
            return false;

        // libvorbis takes a dimension of 0 and later divides by it when decoding audio.
        if (dimensions == 0 || bitsToHold (dimensions) + bitsToHold (entries) > 24)
            return false;

        CodewordLengths lengths;

        if (ordered != 0)
        {
            juce::uint32 length = 0;
            if (! bits.read (5, length))
                return false;
            ++length;

            for (juce::uint32 entry = 0; entry < entries; ++length)
            {
                juce::uint32 count = 0;
                if (! bits.read (bitsToHold (entries - entry), count))
                    return false;
                if (length > 32 || count > entries - entry)
                    return false;
                lengths.add (length, count);
                entry += count;
            }
        }
        else
        {
            juce::uint32 sparse = 0;
            if (! bits.read (1, sparse))
                return false;

            for (juce::uint32 entry = 0; entry < entries; ++entry)
            {
                juce::uint32 used = 1, length = 0;
                if ((sparse != 0 && ! bits.read (1, used)) || (used != 0 && ! bits.read (5, length)))
                    return false;
                if (used != 0)
                    lengths.add (length + 1, 1);
            }
        }

        if (! lengths.formCompleteCode())
            return false;

        juce::uint32 lookupType = 0;
        if (! bits.read (4, lookupType))
            return false;
        if (lookupType == 0)
            return true;
        if (lookupType > 2)
            return false;

        juce::uint32 minimum = 0, delta = 0, valueBits = 0, sequence = 0;
        if (! bits.read (32, minimum) || ! bits.read (32, delta) || ! bits.read (4, valueBits) || ! bits.read (1, sequence))
            return false;

        const auto values = lookupType == 1 ? latticeValues (entries, dimensions) : (juce::uint64) entries * dimensions;
        return bits.skip (values * (valueBits + 1));
    }

    bool setupIsSound (const std::vector<juce::uint8>& packet)
    {
        if (! startsWithVorbisPacket (packet, 5))
            return false;

        BitReader bits (packet, 7);
        juce::uint32 codebooks = 0;
        if (! bits.read (8, codebooks))
            return false;

        for (juce::uint32 i = 0; i <= codebooks; ++i)
            if (! codebookIsSound (bits))
                return false;

        return true;
    }

    // The three header packets of one Vorbis stream, put together from its pages.
    struct VorbisStream
    {
        juce::uint32 nextSequence = 0;
        int packetsDone = 0;
        bool packetPending = false, tooLarge = false;
        std::vector<juce::uint8> packet;

        bool headersDone() const { return packetsDone == 3; }

        bool finishPacket()
        {
            const auto index = packetsDone++;
            packetPending = false;
            const bool sound = index == 0   ? ! tooLarge && identificationIsSound (packet)
                               : index == 1 ? startsWithVorbisPacket (packet, 3)
                                            : ! tooLarge && setupIsSound (packet);
            packet.clear();
            tooLarge = false;
            return sound;
        }

        // False when the headers are damaged. Real files never lose a page, continue a packet
        // that was not begun or begin one while another is open within their headers.
        bool addPage (const OggPage& page)
        {
            if (page.sequence != nextSequence || page.continued != packetPending)
                return false;
            ++nextSequence;

            size_t offset = 0;
            for (auto lacing : page.lacing)
            {
                if (packet.size() + lacing <= maxHeaderPacketBytes)
                    packet.insert (packet.end(), page.body.begin() + (std::ptrdiff_t) offset,
                                   page.body.begin() + (std::ptrdiff_t) (offset + lacing));
                else
                    tooLarge = true;
                offset += lacing;
                packetPending = true;

                if (lacing < 255)
                {
                    if (! finishPacket())
                        return false;
                    if (headersDone())
                        return true;
                }
            }
            return true;
        }
    };

    bool checkHeaders (juce::InputStream& in)
    {
        // libvorbisfile reads the headers of every chained stream in a file it can seek in, so
        // every beginning of a Vorbis stream is checked, not only the first.
        std::map<juce::uint32, VorbisStream> streams;
        OggPage page;

        auto reach = maxBytesBeforeFirstPage;
        for (juce::int64 pos = 0; (pos = findNextPage (in, pos, reach, page)) >= 0;)
        {
            reach = std::numeric_limits<juce::int64>::max() / 2;

            if (page.beginsStream && startsWithVorbisPacket (page.body, 1))
            {
                if (streams.count (page.serial) != 0 && ! streams[page.serial].headersDone())
                    return false;
                streams[page.serial] = VorbisStream();
                streams[page.serial].nextSequence = page.sequence;
            }

            const auto stream = streams.find (page.serial);
            if (stream != streams.end() && ! stream->second.headersDone() && ! stream->second.addPage (page))
                return false;
        }

        for (const auto& stream : streams)
            if (! stream.second.headersDone())
                return false;

        return true;
    }
}

bool VorbisHeaderCheck::headersAreSound (juce::InputStream& in)
{
    return checkHeaders (in);
}

bool VorbisHeaderCheck::headersAreSound (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    return checkHeaders (in);
}

juce::uint32 VorbisHeaderCheck::oggChecksum (const void* bytes, size_t size, juce::uint32 crc)
{
    const auto* data = static_cast<const juce::uint8*> (bytes);
    static const auto table = [] {
        std::vector<juce::uint32> t (256);
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            juce::uint32 r = i << 24;
            for (int b = 0; b < 8; ++b)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();

    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
    return crc;
}
