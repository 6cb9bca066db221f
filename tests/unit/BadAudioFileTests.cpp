// Damaged and unusual audio files: each must either be refused, leaving the pad exactly as it was,
// or be accepted and play without a single NaN or Inf at the output.

#include "engine/KovaltoProcessor.h"
#include "pad/SampleRateConverter.h"
#include "support/AudioFileBytes.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    using fixtures::PcmFormat;

    constexpr int sourceFrames = 1000;

    float testSignal (int frame, int channel)
    {
        return 0.5f * std::sin (0.05f * (float) frame + (float) channel);
    }

    juce::MemoryBlock wavOf (const PcmFormat& format, int frames = sourceFrames)
    {
        return fixtures::wavFile (format, fixtures::pcmBytes (format, frames, false, testSignal));
    }

    juce::MemoryBlock aiffOf (const PcmFormat& format, int frames = sourceFrames)
    {
        return fixtures::aiffFile (format, fixtures::pcmBytes (format, frames, true, testSignal));
    }

    juce::MemoryBlock flacOf (int frames)
    {
        juce::FlacAudioFormat flac;
        return fixtures::encode (flac, fixtures::makeBuffer (1, frames, [] (int i) { return testSignal (i, 0); }), 44100.0, 16);
    }

    juce::MemoryBlock oggOf (int frames)
    {
        juce::OggVorbisAudioFormat ogg;
        return fixtures::encode (ogg, fixtures::makeBuffer (1, frames, [] (int i) { return testSignal (i, 0); }), 44100.0, 16);
    }

    // The 36-bit total-sample count of a FLAC stream's STREAMINFO block, overwritten.
    juce::MemoryBlock withFlacTotalSamples (juce::MemoryBlock flac, juce::uint64 total)
    {
        auto* bytes = static_cast<unsigned char*> (flac.getData());
        constexpr int packedFieldsOffset = 4 + 4 + 10; // "fLaC", block header, block/frame sizes
        juce::uint64 packed = 0;
        for (int i = 0; i < 8; ++i)
            packed = (packed << 8) | bytes[packedFieldsOffset + i];

        constexpr juce::uint64 totalMask = (juce::uint64 (1) << 36) - 1;
        packed = (packed & ~totalMask) | (total & totalMask);

        for (int i = 7; i >= 0; --i, packed >>= 8)
            bytes[packedFieldsOffset + i] = (unsigned char) (packed & 0xff);
        return flac;
    }

    // `file` with a chunk appended whose header states `claimedSize` bytes; `payload` follows.
    juce::MemoryBlock withChunk (juce::MemoryBlock file, const char* id, juce::uint32 claimedSize, bool bigEndian,
                                 const juce::MemoryBlock& payload)
    {
        juce::MemoryOutputStream out (file, true);
        out.write (id, 4);
        bigEndian ? out.writeIntBigEndian ((int) claimedSize) : out.writeInt ((int) claimedSize);
        out << payload;
        if (payload.getSize() % 2 != 0)
            out.writeByte (0);
        out.flush();

        // The container's own size covers the new chunk, so the readers look at it.
        const auto containerSize = (juce::uint32) (file.getSize() - 8);
        auto* size = static_cast<unsigned char*> (file.getData()) + 4;
        for (int b = 0; b < 4; ++b)
            size[b] = (unsigned char) (containerSize >> (8 * (bigEndian ? 3 - b : b)));
        return file;
    }

    // The same with ten bytes of payload, the first two holding `leadingCount` (big-endian, as
    // AIFF's list chunks count their entries).
    juce::MemoryBlock withChunk (juce::MemoryBlock file, const char* id, juce::uint32 claimedSize, bool bigEndian,
                                 juce::uint16 leadingCount = 0)
    {
        juce::MemoryBlock payload (10, true);
        payload[0] = (char) (leadingCount >> 8);
        payload[1] = (char) (leadingCount & 0xff);
        return withChunk (std::move (file), id, claimedSize, bigEndian, payload);
    }

    // `skipped` zero bytes, then `tag` padded with zeros to `length` bytes.
    juce::MemoryBlock textPayload (size_t skipped, const char* tag, size_t length)
    {
        juce::MemoryBlock payload (skipped + length, true);
        std::memcpy (static_cast<char*> (payload.getData()) + skipped, tag, std::strlen (tag));
        return payload;
    }

    // A WAV file with a chunk holding `text` (raw bytes), as the iXML and axml chunks hold XML.
    juce::MemoryBlock withTextChunk (juce::MemoryBlock wav, const char* id, const std::string& text)
    {
        const juce::MemoryBlock payload (text.data(), text.size());
        return withChunk (std::move (wav), id, (juce::uint32) payload.getSize(), false, payload);
    }

    // The same chunk, with the RIFF size ending four bytes into its header: the WAV reader still
    // reads a chunk whose header starts before that end.
    juce::MemoryBlock withTextChunkPastRiffEnd (juce::MemoryBlock wav, const char* id, const std::string& text)
    {
        const auto chunkStart = (juce::uint32) wav.getSize();
        auto file = withTextChunk (std::move (wav), id, text);
        const auto riffSize = chunkStart + 4 - 8;
        auto* size = static_cast<unsigned char*> (file.getData()) + 4;
        for (int b = 0; b < 4; ++b)
            size[b] = (unsigned char) (riffSize >> (8 * b));
        return file;
    }

    struct BadFileCase
    {
        const char* name;
        const char* extension;
        std::function<juce::MemoryBlock()> bytes;
        bool accepted;
        int minFrames = 0, maxFrames = 0;   // accepted files: the decoded length (0 = not checked)
        int channels = 0;                   // accepted files: the decoded channel count (0 = not checked)
        float peak = -1.0f;                 // accepted files: the decoded peak (negative = not checked)

        friend void PrintTo (const BadFileCase& c, std::ostream* os) { *os << c.name; }
    };

    const PcmFormat mono16 { 1, 44100, 16, false };
    const PcmFormat mono8 { 1, 44100, 8, false };
    const PcmFormat monoFloat { 1, 44100, 32, true };

    // An 8-bit wav whose odd-sized data chunk is followed, without the pad byte the format asks
    // for, by a smpl chunk and a LIST chunk of text, and whose RIFF size stops short of the file's
    // end: as some trackers wrote them.
    juce::MemoryBlock wavWithoutPadByte()
    {
        constexpr int frames = sourceFrames - 1;
        const auto audio = fixtures::pcmBytes (mono8, frames, false, testSignal);
        juce::MemoryBlock body;
        juce::MemoryOutputStream out (body, false);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (1);
        out.writeInt (44100);
        out.writeInt (44100);
        out.writeShort (1);
        out.writeShort (8);
        out.write ("data", 4);
        out.writeInt (frames);
        out.write (audio.getData(), (size_t) frames);
        out.write ("smpl", 4);
        out.writeInt (36);
        out.writeRepeatedByte (0, 36);
        const juce::String text ("Tracker of some kind, version 1");
        out.write ("LIST", 4);
        out.writeInt (4 + 8 + text.length());
        out.write ("INFOISFT", 8);
        out.writeInt (text.length());
        out.write (text.toRawUTF8(), (size_t) text.length());
        out.flush();

        juce::MemoryBlock file;
        juce::MemoryOutputStream whole (file, false);
        whole.write ("RIFF", 4);
        whole.writeInt ((int) body.getSize() - 20); // short of the end
        whole.write (body.getData(), body.getSize());
        whole.flush();
        return file;
    }

    // An RF64 file whose data chunk keeps its placeholder size, with a chunk after the audio
    // that states `claimedSize` bytes. The reader takes the audio's size from the ds64 chunk and
    // walks on to the next chunk, up to the RIFF size the ds64 chunk states (set far beyond).
    juce::MemoryBlock rf64WithChunkAfterAudio (const char* id, juce::uint32 claimedSize)
    {
        const auto pcm = fixtures::pcmBytes (mono16, sourceFrames, false, testSignal);
        auto file = withChunk (fixtures::rf64File (mono16, pcm, pcm.getSize()), id, claimedSize, false);
        constexpr int ds64RiffSizeOffset = 20;
        auto* riffSize = static_cast<unsigned char*> (file.getData()) + ds64RiffSizeOffset;
        constexpr juce::uint64 farBeyond = 0x7fffffff;
        for (int b = 0; b < 8; ++b)
            riffSize[b] = (unsigned char) (farBeyond >> (8 * b));
        return file;
    }

    // A file cut short, or whose header claims more than it holds, keeps what is there (the rest
    // reads as silence), but never more frames than its bytes can hold.
    const std::vector<BadFileCase>& cases()
    {
        static const std::vector<BadFileCase> table {
            { "wav truncated mid-header", "wav", [] { return fixtures::firstBytes (wavOf (mono16), 30); }, false },
            { "wav truncated mid-data", "wav", [] { return fixtures::firstBytes (wavOf (mono16), 44 + sourceFrames); },
              true, sourceFrames / 2, (44 + sourceFrames) / 2, 1 },
            { "wav claiming more frames than it holds", "wav",
              [] { return fixtures::wavFile (mono16, fixtures::pcmBytes (mono16, sourceFrames, false, testSignal), 0x7ffffff0u); },
              true, sourceFrames, sourceFrames + 22, 1 },
            { "8-bit wav claiming more frames than fit in 32 bits", "wav",
              [] { return fixtures::wavFile (mono8, fixtures::pcmBytes (mono8, sourceFrames, false, testSignal), 0xffffffffu); },
              true, sourceFrames, sourceFrames + 44, 1 },
            { "rf64 claiming 2^40 bytes", "wav",
              [] { return fixtures::rf64File (mono16, fixtures::pcmBytes (mono16, sourceFrames, false, testSignal), juce::uint64 (1) << 40); },
              true, sourceFrames, sourceFrames + 50, 1 },
            { "aiff claiming more frames than it holds", "aiff",
              [] { return fixtures::aiffFile (mono16, fixtures::pcmBytes (mono16, sourceFrames, true, testSignal), 0x7fffffffu); },
              true, sourceFrames, sourceFrames + 4, 1 },
            { "aiff truncated mid-header", "aiff", [] { return fixtures::firstBytes (aiffOf (mono16), 20); }, false },
            { "flac claiming 2^31 - 1 frames", "flac", [] { return withFlacTotalSamples (flacOf (sourceFrames), 0x7fffffff); },
              // no FLAC stream packs more than a few thousand frames into a byte
              true, sourceFrames, 8192 * (int) flacOf (sourceFrames).getSize(), 1 },
            { "flac claiming more frames than fit in 32 bits", "flac",
              [] { return withFlacTotalSamples (flacOf (sourceFrames), 0xfffffffffull); },
              true, sourceFrames, 8192 * (int) flacOf (sourceFrames).getSize(), 1 },
            // A stream written without knowing its length (a live encoder's) states 0: the
            // reader counts the frames it holds.
            { "flac of unknown length", "flac", [] { return withFlacTotalSamples (flacOf (sourceFrames), 0); },
              true, sourceFrames, sourceFrames, 1 },
            { "flac truncated mid-data", "flac", [] { auto f = flacOf (20000); return fixtures::firstBytes (f, f.getSize() / 2); },
              true, 20000, 20000, 1 },
            { "flac truncated mid-header", "flac", [] { return fixtures::firstBytes (flacOf (sourceFrames), 20); }, false },
            { "ogg truncated mid-header", "ogg", [] { return fixtures::firstBytes (oggOf (sourceFrames), 40); }, false },
            { "mp3 of silent frames", "mp3", [] { return fixtures::silentMp3 (8); }, true, 1152, 8 * 1152, 1, 0.0f },
            { "mp3 truncated mid-header", "mp3", [] { return fixtures::firstBytes (fixtures::silentMp3 (1), 3); }, false },
            // Metadata chunks JUCE's readers allocate at their stated size.
            { "aiff with an INST chunk claiming 4 GB", "aiff", [] { return withChunk (aiffOf (mono16), "INST", 0xfffffff0u, true); }, false },
            { "wav with a smpl chunk claiming 4 GB", "wav", [] { return withChunk (wavOf (mono16), "smpl", 0xfffffff0u, false); }, false },
            { "wav with an empty INST chunk before a cue chunk claiming 512 MB", "wav",
              [] { return withChunk (withChunk (wavOf (mono16), "INST", 0, false, juce::MemoryBlock()), "cue ", 0x20000030u, false); }, false },
            { "rf64 with a cue chunk after its audio claiming 4 GB", "wav", [] { return rf64WithChunkAfterAudio ("cue ", 0xfffffff0u); }, false },
            { "rf64 with a sound cue chunk after its audio", "wav", [] { return rf64WithChunkAfterAudio ("cue ", 10); },
              true, sourceFrames, sourceFrames, 1 },
            // Lists whose count JUCE's AIFF reader believes, reading far past the chunk.
            { "aiff with a COMT chunk counting 65535 comments in 10 bytes", "aiff",
              [] { return withChunk (aiffOf (mono16), "COMT", 10, true, 0xffff); }, false },
            { "aiff with a MARK chunk counting 65535 markers in 10 bytes", "aiff",
              [] { return withChunk (aiffOf (mono16), "MARK", 10, true, 0xffff); }, false },
            // XML the WAV reader hands the framework's parser, which reads past a text ending inside
            // a hex reference and loops for ever on an instruction after the root.
            { "wav with an iXML chunk ending in a hex reference", "wav",
              [] { return withTextChunk (wavOf (mono16), "iXML", "<BWFXML><NOTE>&#x"); }, false },
            { "wav with an iXML chunk ending in a cut UTF-8 sequence", "wav",
              [] { return withTextChunk (wavOf (mono16), "iXML", "<BWFXML>\xe9"); }, false },
            { "wav whose RIFF size ends in an iXML chunk's header, the text ending in a hex reference", "wav",
              [] { return withTextChunkPastRiffEnd (wavOf (mono16), "iXML", "<BWFXML><NOTE>&#x"); }, false },
            { "wav with an iXML chunk holding Latin-1 text", "wav",
              [] { return withTextChunk (wavOf (mono16), "iXML", "<BWFXML><NOTE>caf\xe9 noir</NOTE></BWFXML>"); }, false },
            { "wav with an iXML chunk holding UTF-8 text", "wav",
              [] { return withTextChunk (wavOf (mono16), "iXML", "<BWFXML><NOTE>caf\xc3\xa9 noir</NOTE></BWFXML>"); },
              true, sourceFrames, sourceFrames, 1 },
            { "wav with an axml chunk holding an instruction after its root", "wav",
              [] { return withTextChunk (wavOf (mono16), "axml", "<ebucore><a/><?x?></ebucore>"); }, false },
            { "wav with an iXML chunk of sound XML", "wav",
              [] { return withTextChunk (wavOf (mono16), "iXML", R"(<?xml version="1.0"?><BWFXML><NOTE>&#x41;</NOTE></BWFXML>)"); },
              true, sourceFrames, sourceFrames, 1 },
            // JUCE's AIFF reader reads three bytes at every 50th byte of a category chunk.
            { "aiff with a category chunk ending two bytes past a tag step", "aiff",
              [] { return withChunk (aiffOf (mono16), "cate", 4 + 52, true, textPayload (4, "Drums", 52)); }, false },
            { "aiff with a category chunk of one whole tag", "aiff",
              [] { return withChunk (aiffOf (mono16), "cate", 4 + 50, true, textPayload (4, "Drums", 50)); },
              true, sourceFrames, sourceFrames, 1 },
            { "aiff with a COMT chunk holding its one comment", "aiff",
              [] { return withChunk (aiffOf (mono16), "COMT", 10, true, 1); }, true, sourceFrames, sourceFrames, 1 },
            // Files that play elsewhere and must play here.
            { "aiff named .wav", "wav", [] { return aiffOf (mono16); }, true, sourceFrames, sourceFrames, 1 },
            { "wav named .aiff", "aiff", [] { return wavOf (mono16); }, true, sourceFrames, sourceFrames, 1 },
            { "wav without the pad byte after odd-sized data", "wav", wavWithoutPadByte, true, sourceFrames - 1, sourceFrames - 1, 1 },
            { "zero channels", "wav", [] { return wavOf ({ 0, 44100, 16, false }); }, false },
            { "zero frames", "wav", [] { return wavOf (mono16, 0); }, false },
            { "zero sample rate", "wav", [] { return wavOf ({ 1, 0, 16, false }); }, false },
            { "one frame", "wav", [] { return wavOf (mono16, 1); }, true, 1, 1, 1 },
            { "16 channels", "wav", [] { return wavOf ({ 16, 44100, 16, false }); }, true, sourceFrames, sourceFrames, 16 },
            // A frame wider than the wav reader's block made it loop for ever.
            { "2000 channels", "wav", [] { return wavOf ({ 2000, 44100, 24, false }, 4); }, false },
            { "65 channels", "wav", [] { return wavOf ({ 65, 44100, 16, false }, 4); }, false },
            { "aiff with 32000-bit samples", "aiff", [] { return fixtures::aiffFile ({ 2, 44100, 32000, false }, juce::MemoryBlock (4 * 8000, true)); }, false },
            { "wav with 12-bit samples", "wav", [] { return wavOf ({ 1, 44100, 12, false }); }, false },
            { "8-bit", "wav", [] { return wavOf (mono8); }, true, sourceFrames, sourceFrames, 1 },
            { "8-bit aiff", "aiff", [] { return aiffOf (mono8); }, true, sourceFrames, sourceFrames, 1 },
            { "32-bit float", "wav", [] { return wavOf (monoFloat); }, true, sourceFrames, sourceFrames, 1 },
            { "8 kHz", "wav", [] { return wavOf ({ 1, 8000, 16, false }); }, true, sourceFrames, sourceFrames, 1 },
            { "384 kHz", "wav", [] { return wavOf ({ 2, 384000, 24, false }); }, true, sourceFrames, sourceFrames, 2 },
            { "32-bit float with NaN and Inf", "wav",
              [] {
                  return fixtures::wavFile (monoFloat, fixtures::pcmBytes (monoFloat, sourceFrames, false, [] (int i, int) {
                      constexpr float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                                     -std::numeric_limits<float>::infinity(), 0.25f };
                      return specials[i % 4];
                  }));
              },
              true, sourceFrames, sourceFrames, 1, 0.25f },
            { "32-bit float with values near the float limit", "wav",
              [] { return fixtures::wavFile (monoFloat, fixtures::pcmBytes (monoFloat, sourceFrames, false, [] (int i, int) {
                      return i % 2 == 0 ? 3.0e38f : -2.0f;
                  })); },
              true, sourceFrames, sourceFrames, 1, 1000.0f },
            { "float flag on 8-bit wav", "wav", [] { return wavOf ({ 1, 44100, 8, true }); }, false },
            { "aiff float with NaN", "aiff",
              [] {
                  return fixtures::aiffFile (monoFloat, fixtures::pcmBytes (monoFloat, sourceFrames, true, [] (int i, int) {
                      return i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : -0.5f;
                  }));
              },
              true, sourceFrames, sourceFrames, 1, 0.5f },
        };
        return table;
    }

    struct Rendered
    {
        bool allFinite = true;
        float peak = 0.0f;
    };

    // Plays pad 0's note and renders enough blocks to hear the whole test sample.
    Rendered playPadZero (KovaltoProcessor& processor)
    {
        constexpr int blockSize = 256;
        juce::AudioBuffer<float> buffer (2, blockSize);
        Rendered result;

        for (int block = 0; block < 40; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, processor.pads[0].midiNote.load(), (juce::uint8) 127), 0);

            processor.processBlock (buffer, midi);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = buffer.getSample (c, i);
                    result.allFinite = result.allFinite && std::isfinite (x);
                    result.peak = std::max (result.peak, std::abs (x));
                }
        }

        return result;
    }

    class BadAudioFile : public ::testing::TestWithParam<BadFileCase>
    {
    protected:
        void SetUp() override
        {
            processor.prepareToPlay (44100.0, 256);
            processor.limiterEnabled = false; // show the pad's own peak
            previous = fixtures::writeWav (folder.file ("previous.wav"), fixtures::constant (1, 500, 0.5f));
            processor.loadSampleIntoPad (0, previous);
            ASSERT_TRUE (processor.pads[0].hasSample());
        }

        fixtures::TempFolder folder;
        KovaltoProcessor processor;
        juce::File previous;
    };
}

TEST_P (BadAudioFile, IsRefusedUntouchedOrPlaysFinite)
{
    const auto& c = GetParam();
    const auto file = fixtures::writeBytes (folder.file (juce::String ("case.") + c.extension), c.bytes());
    auto& pad = processor.pads[0];
    const auto setBefore = pad.getSampleSet();

    processor.loadSampleIntoPad (0, file);

    if (! c.accepted)
    {
        EXPECT_EQ (pad.getSampleSet().get(), setBefore.get()) << "a refused file replaced the pad's samples";
        EXPECT_EQ (pad.samplePath, previous);
        EXPECT_GT (playPadZero (processor).peak, 0.0f) << "the previous sample no longer plays";
        return;
    }

    ASSERT_NE (pad.getSampleSet().get(), setBefore.get()) << "the file was refused";
    EXPECT_EQ (pad.samplePath, file);

    const auto sample = pad.getDisplaySample();
    ASSERT_NE (sample, nullptr);
    // As read, before any rate conversion: the pad holds only the file converted to the host's rate.
    const auto asRead = LoadedSample::decode (file, processor.formatManager);
    ASSERT_NE (asRead, nullptr);
    EXPECT_EQ (sample->buffer.getNumChannels(), asRead->buffer.getNumChannels());
    const auto& decoded = asRead->buffer;

    if (c.maxFrames > 0)
    {
        EXPECT_GE (decoded.getNumSamples(), c.minFrames);
        EXPECT_LE (decoded.getNumSamples(), c.maxFrames);
    }
    if (c.channels > 0)
    {
        EXPECT_EQ (decoded.getNumChannels(), c.channels);
    }

    float decodedPeak = 0.0f;
    for (int ch = 0; ch < decoded.getNumChannels(); ++ch)
        for (int i = 0; i < decoded.getNumSamples(); ++i)
        {
            const float x = decoded.getSample (ch, i);
            ASSERT_TRUE (std::isfinite (x)) << "channel " << ch << " frame " << i;
            decodedPeak = std::max (decodedPeak, std::abs (x));
        }
    if (c.peak >= 0.0f)
    {
        EXPECT_NEAR (decodedPeak, c.peak, 1.0e-6f);
    }

    const auto rendered = playPadZero (processor);
    EXPECT_TRUE (rendered.allFinite);
    if (decodedPeak > 0.0f && decoded.getNumSamples() > 1)
    {
        EXPECT_GT (rendered.peak, 0.0f) << "an accepted file stayed silent";
    }
}

// The fuzzers decode from memory: the same checks and readers must give the same outcome there.
TEST_P (BadAudioFile, DecodesFromMemoryExactlyAsFromItsFile)
{
    const auto& c = GetParam();
    const auto bytes = c.bytes();
    const auto file = fixtures::writeBytes (folder.file (juce::String ("case.") + c.extension), bytes);

    const auto fromFile = LoadedSample::decode (file, processor.formatManager);
    const auto fromMemory = LoadedSample::decode (bytes.getData(), bytes.getSize(), file, processor.formatManager);

    ASSERT_EQ (fromFile != nullptr, c.accepted);
    ASSERT_EQ (fromMemory != nullptr, c.accepted);
    if (! c.accepted)
        return;

    EXPECT_EQ (fromMemory->file, file);
    EXPECT_EQ (fromMemory->sampleRate, fromFile->sampleRate);
    ASSERT_EQ (fromMemory->buffer.getNumChannels(), fromFile->buffer.getNumChannels());
    ASSERT_EQ (fromMemory->getNumFrames(), fromFile->getNumFrames());
    for (int ch = 0; ch < fromFile->buffer.getNumChannels(); ++ch)
        EXPECT_EQ (std::memcmp (fromMemory->buffer.getReadPointer (ch), fromFile->buffer.getReadPointer (ch),
                                sizeof (float) * (size_t) fromFile->getNumFrames()), 0) << "channel " << ch;
}

// A load into a host at another rate converts each file as it reads it, in pieces: the same
// outcome, and the same audio, as converting the file decoded whole.
TEST_P (BadAudioFile, ConvertsAsItReadsExactlyAsTheWholeFileConverted)
{
    const auto& c = GetParam();
    const auto file = fixtures::writeBytes (folder.file (juce::String ("case.") + c.extension), c.bytes());
    const auto whole = LoadedSample::decode (file, processor.formatManager);

    for (const double rate : { 48000.0, 22050.0 })
    {
        SCOPED_TRACE (rate);
        const auto streamed = LoadedSample::decode (file, processor.formatManager, rate);
        ASSERT_EQ (streamed != nullptr, c.accepted);
        if (! c.accepted)
            return;

        EXPECT_EQ (streamed->sampleRate, rate);
        EXPECT_EQ (streamed->convertedFrom, whole->decodedFile()) << "does not name the file's audio";
        const auto converted = SampleRateConverter::convert (whole->buffer, whole->sampleRate, rate);
        ASSERT_EQ (streamed->buffer.getNumChannels(), converted.getNumChannels());
        ASSERT_EQ (streamed->getNumFrames(), converted.getNumSamples());
        for (int ch = 0; ch < converted.getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (streamed->buffer.getReadPointer (ch), converted.getReadPointer (ch),
                                    sizeof (float) * (size_t) converted.getNumSamples()), 0) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, BadAudioFile, ::testing::ValuesIn (cases()),
                          [] (const ::testing::TestParamInfo<BadFileCase>& testCase) {
                              return juce::String (testCase.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz"
                                                                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                  .toStdString();
                          });

// The velocity-layer loader skips what it cannot use and keeps the rest.
TEST (BadAudioFileFolder, LoadsExactlyTheFilesThatDecodeAndPlaysThemFinite)
{
    fixtures::TempFolder folder;
    int accepted = 0;

    for (size_t i = 0; i < cases().size(); ++i)
    {
        const auto& c = cases()[i];
        fixtures::writeBytes (folder.file ("hit" + juce::String ((int) i).paddedLeft ('0', 2) + "." + c.extension), c.bytes());
        accepted += c.accepted ? 1 : 0;
    }

    KovaltoProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    processor.loadSampleIntoPad (0, folder.path());

    const auto set = processor.pads[0].getSampleSet();
    ASSERT_NE (set, nullptr);
    ASSERT_EQ (set->layers.size(), 1);
    EXPECT_EQ (set->layers[0]->samples.size(), accepted);

    // Round robin walks through every accepted file.
    for (int hit = 0; hit < accepted; ++hit)
        EXPECT_TRUE (playPadZero (processor).allFinite) << "hit " << hit;
}
