// Ogg Vorbis files whose headers libvorbis would trip over are refused before decoding, leaving
// the pad as it was; files written by a real encoder still load.

#include "pad/DrumPad.h"
#include "fileaccess/VorbisHeaderCheck.h"
#include "support/AudioFileBytes.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Ogg's page checksum: a CRC-32 that starts at zero, takes the highest bit first and has no
    // final inversion, so the usual zlib-style CRC-32 gives other values. For the single byte 0x01
    // the register starts as 0x01000000, seven shifts bring the bit to the top, and the eighth
    // drops it and leaves 0x04c11db7.
    juce::uint32 oggCrc (const Bytes& data)
    {
        juce::uint32 crc = 0;
        for (auto byte : data)
        {
            crc ^= (juce::uint32) byte << 24;
            for (int b = 0; b < 8; ++b)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }
        return crc;
    }

    // One Ogg page, split so that a test can change the body and have the lengths worked out
    // again. On disk the three parts follow each other in this order.
    struct Page
    {
        // Two fields matter here: bytes 22 to 25 hold the checksum and byte 26 holds the number of
        // lacing values.
        Bytes header; // the 27 fixed bytes
        Bytes lacing, body;
    };

    // Splits a file into its pages by following the lengths each one states. The input must
    // consist of whole pages from start to end: the loop condition covers just the fixed header,
    // and the lacing and body lengths are taken as given.
    std::vector<Page> pagesOf (const juce::MemoryBlock& file)
    {
        const auto* bytes = static_cast<const juce::uint8*> (file.getData());
        std::vector<Page> pages;
        for (size_t pos = 0; pos + 27 <= file.getSize();)
        {
            Page page;
            page.header.assign (bytes + pos, bytes + pos + 27);
            page.lacing.assign (bytes + pos + 27, bytes + pos + 27 + bytes[pos + 26]);
            size_t bodySize = 0;
            // The body has no length field of its own; it is the sum of the lacing values. Values
            // of 255, 255 and 10 make a body of 520 bytes.
            for (auto l : page.lacing)
                bodySize += l;
            const auto bodyStart = pos + 27 + page.lacing.size();
            page.body.assign (bytes + bodyStart, bytes + bodyStart + bodySize);
            pos = bodyStart + bodySize;
            pages.push_back (std::move (page));
        }
        return pages;
    }

    // A page holding whole packets, with `model`'s stream fields and a fresh checksum.
    Page pageOf (const Page& model, const std::vector<Bytes>& packets)
    {
        // The flags, position, serial number and sequence number come from the model. So does its
        // old checksum, which no longer fits the new body until fileOf replaces it.
        Page page { model.header, {}, {} };
        for (const auto& packet : packets)
        {
            // A packet is stored as a run of 255s closed by one smaller value: 600 bytes give 255,
            // 255, 90. The closing value is needed even when it is 0, so 255 bytes give 255, 0 and
            // an empty packet gives a single 0. The subtraction runs only when at least 255 is
            // left, so the unsigned count cannot wrap.
            for (size_t left = packet.size();; left -= 255)
            {
                page.lacing.push_back ((juce::uint8) juce::jmin ((size_t) 255, left));
                if (left < 255)
                    break;
            }
            page.body.insert (page.body.end(), packet.begin(), packet.end());
        }
        // The count is a single byte, so the packets together may need at most 255 lacing values.
        page.header[26] = (juce::uint8) page.lacing.size();
        return page;
    }

    // Writes the pages out one after another, each with a newly computed checksum. The pages are
    // taken by value, so clearing their checksum fields leaves the caller's copies alone.
    juce::MemoryBlock fileOf (std::vector<Page> pages)
    {
        juce::MemoryBlock file;
        for (auto& page : pages)
        {
            // The checksum covers the whole page, its own field included, and that field counts as
            // zero while it is computed.
            std::fill (page.header.begin() + 22, page.header.begin() + 26, (juce::uint8) 0);
            Bytes whole (page.header);
            whole.insert (whole.end(), page.lacing.begin(), page.lacing.end());
            whole.insert (whole.end(), page.body.begin(), page.body.end());
            const auto crc = oggCrc (whole);
            // Stored lowest byte first: 0x04c11db7 becomes b7 1d c1 04.
            for (int b = 0; b < 4; ++b)
                whole[22 + (size_t) b] = (juce::uint8) (crc >> (8 * b));
            file.append (whole.data(), whole.size());
        }
        return file;
    }

    // The three header packets of a file from JUCE's writer, which puts the identification
    // header alone on the first page and the comment and setup headers on the second.
    struct VorbisHeaders
    {
        Bytes identification, comment, setup;
        std::vector<Page> pages;

        explicit VorbisHeaders (const juce::MemoryBlock& file) : pages (pagesOf (file))
        {
            // Two header pages and at least one page of audio. gtest's ASSERT macros return from
            // the function and cannot be used in a constructor, hence EXPECT.
            EXPECT_GE (pages.size(), 3u);
            identification = pages[0].body;
            // The comment packet ends with the first lacing value below 255, which belongs to it,
            // hence the + 1. Lacing of 255, 40, 255, ... gives a comment header of 295 bytes.
            const auto commentSize = std::accumulate (pages[1].lacing.begin(),
                                                      std::find_if (pages[1].lacing.begin(), pages[1].lacing.end(), [] (auto l) { return l < 255; }) + 1, (size_t) 0);
            comment.assign (pages[1].body.begin(), pages[1].body.begin() + (std::ptrdiff_t) commentSize);
            // Everything after the comment is taken as the setup header, so that packet has to end
            // on this page too.
            setup.assign (pages[1].body.begin() + (std::ptrdiff_t) commentSize, pages[1].body.end());
        }

        // Rebuilds the file from the current packets. Lacing and checksums are made to match
        // whatever was changed, so a damaged header sits on a page that is itself valid and cannot
        // be passed over for a wrong checksum.
        juce::MemoryBlock file() const
        {
            // Works on a copy, so the audio pages go along unchanged and the original header pages
            // stay available as models.
            auto out = pages;
            out[0] = pageOf (pages[0], { identification });
            out[1] = pageOf (pages[1], { comment, setup });
            return fileOf (out);
        }
    };

    // A short sine tone as an Ogg Vorbis file. The quality is an index into the format's
    // getQualityOptions(), not a bit rate.
    juce::MemoryBlock encodedTone (double rate, int channels, int quality)
    {
        const auto buffer = fixtures::makeBuffer (channels, 4000, [] (int i) { return 0.5f * std::sin (0.05f * (float) i); });
        juce::OggVorbisAudioFormat ogg;
        return fixtures::encode (ogg, buffer, rate, 16, quality);
    }

    // The setup header starts with "\x05vorbis" and a codebook count; the first codebook follows
    // byte-aligned: sync (3 bytes), dimension (2), entries (3), then its flags and lengths.
    constexpr size_t firstCodebook = 8;

    // One way to spoil a header. It edits the unpacked packets, and VorbisHeaders::file() then
    // wraps the result in valid pages.
    struct Damage
    {
        const char* name;
        std::function<void (VorbisHeaders&)> apply;
    };

    // Changes one codeword length by one, so the lengths no longer fill the code tree exactly. A
    // length of 3 is stored as 2; flipping the lowest bit makes it 3, a length of 4, and that
    // entry then takes 1/16 of the tree instead of 1/8.
    void flipFirstCodewordLength (VorbisHeaders& h)
    {
        // Vorbis packs bits from the lowest up. Bit 0 says the lengths are ordered and bit 1 that
        // the book is sparse. In a sparse book bit 2 says whether the first entry is used and its
        // length starts at bit 3 (value 8); otherwise the length starts at bit 2 (value 4).
        const auto flags = h.setup[firstCodebook + 8];
        ASSERT_EQ (flags & 1, 0) << "the first codebook is expected to list its lengths one by one";
        const bool sparse = (flags & 2) != 0;
        ASSERT_TRUE (! sparse || (flags & 4) != 0) << "the first entry of a sparse book is expected to be used";
        h.setup[firstCodebook + 8] ^= (juce::uint8) (sparse ? 8 : 4); // the length's lowest bit
    }
}

TEST (VorbisHeaderCheck, FilesFromARealEncoderLoad)
{
    juce::OggVorbisAudioFormat ogg;
    const auto lastQuality = ogg.getQualityOptions().size() - 1;
    ASSERT_GT (lastQuality, 0);

    struct Case { double rate; int channels; int quality; };
    for (const auto c : { Case { 44100.0, 1, 0 }, Case { 48000.0, 2, lastQuality / 2 }, Case { 22050.0, 1, lastQuality },
                          Case { 96000.0, 2, lastQuality }, Case { 8000.0, 2, 0 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " ch, quality " + juce::String (c.quality));
        const auto bytes = encodedTone (c.rate, c.channels, c.quality);
        EXPECT_TRUE (VorbisHeaderCheck::headersAreSound (bytes.getData(), bytes.getSize()));

        // Taken apart and put back together unchanged, it is still the same good file.
        const auto rebuilt = VorbisHeaders (bytes).file();
        // Equality byte for byte also proves the helpers above, so in the damage test a refusal
        // comes from the damage and not from the repacking.
        EXPECT_EQ (rebuilt, bytes);

        fixtures::TempFolder folder;
        const auto file = fixtures::writeBytes (folder.file ("tone.ogg"), bytes);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        DrumPad pad;
        ASSERT_TRUE (pad.loadSample (file, formats));
        EXPECT_EQ (pad.getDisplaySample()->buffer.getNumChannels(), c.channels);
        EXPECT_EQ (pad.getDisplaySample()->sampleRate, c.rate);
        EXPECT_GT (pad.getDisplaySample()->getNumFrames(), 0);
    }
}

TEST (VorbisHeaderCheck, DamagedHeadersAreRefusedAndThePadKeepsItsSample)
{
    // In the identification header byte 11 is the channel count, bytes 12 to 15 the sample rate,
    // and byte 28 holds both block sizes as powers of two, the short one in the low four bits.
    // 0x9b means short 2048 and long 512; 0xe8 means short 256 and long 16384.
    const std::vector<Damage> damages {
        { "codebook of dimension 0", [] (VorbisHeaders& h) { h.setup[firstCodebook + 3] = h.setup[firstCodebook + 4] = 0; } },
        { "codeword lengths that are no complete code", flipFirstCodewordLength },
        { "bad codebook sync", [] (VorbisHeaders& h) { h.setup[firstCodebook] ^= 0xff; } },
        { "setup header cut short", [] (VorbisHeaders& h) { h.setup.resize (h.setup.size() / 2); } },
        { "setup header of one byte", [] (VorbisHeaders& h) { h.setup.resize (1); } },
        { "no channels", [] (VorbisHeaders& h) { h.identification[11] = 0; } },
        { "sample rate 0", [] (VorbisHeaders& h) { std::fill (h.identification.begin() + 12, h.identification.begin() + 16, (juce::uint8) 0); } },
        { "short block longer than long block", [] (VorbisHeaders& h) { h.identification[28] = 0x9b; } },
        { "block size beyond 8192", [] (VorbisHeaders& h) { h.identification[28] = 0xe8; } },
        { "comment header in the setup header's place", [] (VorbisHeaders& h) { h.setup = h.comment; } },
    };

    const auto good = encodedTone (44100.0, 1, 0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    fixtures::TempFolder folder;
    const auto first = fixtures::writeWav (folder.file ("first.wav"), fixtures::makeBuffer (1, 100, [] (int) { return 0.25f; }));

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        // Unpacked afresh from the good file each time, so damages do not add up.
        VorbisHeaders headers (good);
        damage.apply (headers);
        const auto bytes = headers.file();
        EXPECT_FALSE (VorbisHeaderCheck::headersAreSound (bytes.getData(), bytes.getSize()));

        DrumPad pad;
        // The pad needs a sample first, or there would be nothing to show that the refused load
        // left it in place.
        ASSERT_TRUE (pad.loadSample (first, formats));
        EXPECT_FALSE (pad.loadSample (fixtures::writeBytes (folder.file ("damaged.ogg"), bytes), formats));
        ASSERT_NE (pad.getDisplaySample(), nullptr);
        EXPECT_EQ (pad.getDisplaySample()->file, first);
    }
}

TEST (VorbisHeaderCheck, OnlyVorbisStreamsAreLookedAt)
{
    fixtures::PcmFormat mono16;
    const auto wav = fixtures::wavFile (mono16, fixtures::pcmBytes (mono16, 64, false, [] (int, int) { return 0.1f; }));
    // True means there is no reason to refuse, not that the data is Vorbis; other formats pass
    // through to their own readers.
    EXPECT_TRUE (VorbisHeaderCheck::headersAreSound (wav.getData(), wav.getSize()));

    // An Ogg page whose stream is not Vorbis (an Opus identification header).
    auto opus = VorbisHeaders (encodedTone (44100.0, 1, 0));
    std::vector<Page> pages { pageOf (opus.pages[0], { Bytes { 'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1 } }) };
    const auto notVorbis = fileOf (pages);
    EXPECT_TRUE (VorbisHeaderCheck::headersAreSound (notVorbis.getData(), notVorbis.getSize()));

    // libogg skips a page whose checksum fails, and so does the check: a damaged header on such
    // a page before a good file is never read by the decoder.
    const auto good = encodedTone (44100.0, 1, 0);
    auto damaged = VorbisHeaders (good);
    damaged.identification[11] = 0;
    auto skipped = fileOf ({ pageOf (damaged.pages[0], { damaged.identification }) });
    // Byte 22 is the lowest checksum byte. Flipping one bit makes the checksum wrong while the
    // header with no channels stays as it is.
    static_cast<juce::uint8*> (skipped.getData())[22] ^= 1;
    skipped.append (good.getData(), good.getSize());
    EXPECT_TRUE (VorbisHeaderCheck::headersAreSound (skipped.getData(), skipped.getSize()));

    // A second, chained stream is decoded too, so its headers count as much as the first's.
    auto chained = good;
    // Unlike the skipped page, this stream has valid checksums throughout, so its headers are
    // read.
    const auto bad = damaged.file();
    chained.append (bad.getData(), bad.getSize());
    EXPECT_FALSE (VorbisHeaderCheck::headersAreSound (chained.getData(), chained.getSize()));
}
