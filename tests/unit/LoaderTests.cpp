/*
 * Checks how sample files and folders become a DrumPad's velocity layers, which input is refused,
 * and what a load does to a pad that is already sounding. Most tests write small files into a
 * temporary folder, load them through a pad with the fixture's format manager, and read the pad's
 * sample set back through layersOf and describe. Tests of sizes too large for a disk file skip the
 * pad and hand a made-up reader to LoadedSample. A few tests also trigger and render the pad,
 * which they prepare first.
 */
#include "pad/SampleSetLoader.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    struct ExpectedLayer
    {
        float low, high;
        std::vector<juce::String> files;
    };

    // A pad without a sample set gives an empty list, so a pad that loaded nothing shows up as a
    // mismatch and not as a crash.
    std::vector<ExpectedLayer> layersOf (const DrumPad& pad)
    {
        std::vector<ExpectedLayer> result;
        if (auto set = pad.getSampleSet())
            for (auto* layer : set->layers)
            {
                ExpectedLayer l { layer->velocityLow, layer->velocityHigh, {} };
                for (auto* sample : layer->samples)
                    l.files.push_back (sample->file.getFileName());
                result.push_back (l);
            }
        return result;
    }

    // Comparing text makes a failure print both layer lists. Bounds come out with six decimals, as
    // in "[0.050000..0.150000: Sn_PP.wav] ", so differences smaller than that do not count.
    std::string describe (const std::vector<ExpectedLayer>& layers)
    {
        std::string text;
        for (const auto& l : layers)
        {
            text += "[" + std::to_string (l.low) + ".." + std::to_string (l.high) + ":";
            for (const auto& f : l.files)
                text += " " + f.toStdString();
            text += "] ";
        }
        return text;
    }

    void writeBytes (const juce::File& file, std::initializer_list<int> bytes)
    {
        juce::MemoryBlock data;
        // Copies the first byte of the int, which on a little-endian machine is its value for 0 to
        // 255.
        for (const int b : bytes)
            data.append (&b, 1);
        file.replaceWithData (data.getData(), data.getSize());
    }

    // A WAV header whose fields say what the test wants, followed by `dataBytes` zero bytes.
    void writeWavHeader (const juce::File& file, int channels, int bitsPerSample, juce::uint32 claimedDataBytes, int dataBytes)
    {
        juce::MemoryOutputStream out;
        const int blockAlign = channels * bitsPerSample / 8;
        out.write ("RIFF", 4);
        // The RIFF size follows the bytes really written while the data chunk's size is the claim,
        // so the two can disagree. The 36 counts the header after this field: 4 bytes for WAVE, 24
        // for the fmt chunk and 8 for the data chunk's own header.
        out.writeInt (36 + dataBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt (44100);
        out.writeInt (44100 * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bitsPerSample);
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);
        for (int i = 0; i < dataBytes; ++i)
            out.writeByte (0);
        file.replaceWithData (out.getData(), out.getDataSize());
    }

    class Loading : public ::testing::Test
    {
    protected:
        // Without this the manager knows no formats and could open none of the files. GoogleTest
        // builds a new fixture for each test, so the folder starts fresh too.
        void SetUp() override { formats.registerBasicFormats(); }

        juce::File wav (const juce::String& name, float value = 0.5f, int frames = 32)
        {
            return fixtures::writeWav (folder.file (name), fixtures::constant (1, frames, value));
        }

        fixtures::TempFolder folder;
        juce::AudioFormatManager formats;
    };

    // A reader that claims whatever the test says, to reach sizes no test should write to disk.
    class ClaimingReader : public juce::AudioFormatReader
    {
    public:
        // There is no stream behind the reader, so these inherited fields are all that describes
        // the audio, and they can hold values no real file would.
        ClaimingReader (int channels, juce::int64 frames, double rate) : AudioFormatReader (nullptr, "Claiming")
        {
            numChannels = (unsigned int) channels;
            lengthInSamples = frames;
            sampleRate = rate;
            bitsPerSample = 32;
            usesFloatingPointData = true;
        }

        bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int numSamples) override
        {
            // JUCE passes int pointers even for float data, and usesFloatingPointData says which
            // it is, hence the copy of raw float bytes. A null entry is a channel the caller does
            // not want.
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                    for (int i = 0; i < numSamples; ++i)
                    {
                        const float value = 0.25f;
                        std::memcpy (dest[c] + offset + i, &value, sizeof (float));
                    }
            return true;
        }
    };
}

TEST_F (Loading, FolderFilesBecomeVelocityLayersByTheirLevelWords)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> files;
        std::vector<ExpectedLayer> layers;
    };

    // Files without a level word share the FF range, 0.8 to 1.0. When that is the only range in
    // the folder it widens to 0..1, so three unmarked kicks or two FF files answer every velocity.
    // A lone PP layer is not widened, and gaps between levels stay: with PP, F and an unmarked
    // file nothing covers 0.15 to 0.55.
    const Case cases[] = {
        { "no level words: one full-range layer in name order",
          { "Kick_3.wav", "Kick_1.wav", "Kick_2.wav" },
          { { 0.0f, 1.0f, { "Kick_1.wav", "Kick_2.wav", "Kick_3.wav" } } } },
        { "levels and an unmarked file",
          { "Sn_PP.wav", "Sn_F_b.wav", "Sn_F_a.wav", "Sn.wav" },
          { { 0.05f, 0.15f, { "Sn_PP.wav" } }, { 0.55f, 0.8f, { "Sn_F_a.wav", "Sn_F_b.wav" } }, { 0.8f, 1.0f, { "Sn.wav" } } } },
        { "all FF: one full-range layer", { "X_FF.wav", "Y_FF.wav" }, { { 0.0f, 1.0f, { "X_FF.wav", "Y_FF.wav" } } } },
        { "all PP: one PP layer", { "A_PP.wav", "B_PP.wav" }, { { 0.05f, 0.15f, { "A_PP.wav", "B_PP.wav" } } } },
        { "all six levels, sorted by velocity",
          { "H_FF.wav", "H_Ghost.wav", "H_MP.wav", "H_P.wav", "H_F.wav", "H_PP.wav" },
          { { 0.0f, 0.05f, { "H_Ghost.wav" } }, { 0.05f, 0.15f, { "H_PP.wav" } }, { 0.15f, 0.35f, { "H_P.wav" } },
            { 0.35f, 0.55f, { "H_MP.wav" } }, { 0.55f, 0.8f, { "H_F.wav" } }, { 0.8f, 1.0f, { "H_FF.wav" } } } },
        { "the first level word wins; level words are case-sensitive and need underscores",
          { "Kick_P_FF.wav", "Hat_pp.wav", "Snare-PP.wav", "_MP_.wav" },
          { { 0.15f, 0.35f, { "Kick_P_FF.wav" } }, { 0.35f, 0.55f, { "_MP_.wav" } }, { 0.8f, 1.0f, { "Hat_pp.wav", "Snare-PP.wav" } } } },
        { "names sorted ignoring case", { "b_1.wav", "A_2.wav", "C_3.wav" }, { { 0.0f, 1.0f, { "A_2.wav", "b_1.wav", "C_3.wav" } } } },
        { "hidden files count", { ".Hat_PP.wav", "Hat.wav" }, { { 0.05f, 0.15f, { ".Hat_PP.wav" } }, { 0.8f, 1.0f, { "Hat.wav" } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A folder load takes in whatever audio the folder holds, so each case needs its own;
        // files from an earlier case would join the layers.
        fixtures::TempFolder kit;
        for (const auto& name : c.files)
            fixtures::writeWav (kit.file (name), fixtures::constant (1, 16, 0.5f));

        DrumPad pad;
        ASSERT_TRUE (pad.loadLayersFromFolder (kit.path(), formats));
        EXPECT_EQ (describe (layersOf (pad)), describe (c.layers));
        EXPECT_EQ (pad.samplePath, kit.path());
    }
}

TEST_F (Loading, FolderLoadsTakeOnlyAudioExtensionsInAnyCase)
{
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;
    const auto sample = fixtures::constant (1, 16, 0.5f);

    fixtures::writeWav (folder.file ("Tom_PP.WAV"), sample);
    fixtures::writeAudio (flac, folder.file ("Tom_F.Flac"), sample, 44100.0, 16);
    fixtures::writeAudio (aiff, folder.file ("Tom_MP.AiFf"), sample);
    // These hold valid WAV data under names that should not count, so only the extension can keep
    // them out. If their content were tried instead, Ghost, P and FF layers would appear.
    for (const auto* ignored : { "Tom_P.aifc", "Tom_Ghost.m4a", "Tom_FF", "Tom_FF.wav.txt" })
        fixtures::writeWav (folder.file (ignored), sample);
    folder.file ("Tom_FF.wav").createDirectory(); // a folder, not a file

    DrumPad pad;
    ASSERT_TRUE (pad.loadLayersFromFolder (folder.path(), formats));
    const std::vector<ExpectedLayer> expected {
        { 0.05f, 0.15f, { "Tom_PP.WAV" } }, { 0.35f, 0.55f, { "Tom_MP.AiFf" } }, { 0.55f, 0.8f, { "Tom_F.Flac" } } };
    EXPECT_EQ (describe (layersOf (pad)), describe (expected));
}

TEST_F (Loading, UnreadableFilesInAFolderAreSkippedAndEmptyLayersDropped)
{
    wav ("Sn_F.wav");
    writeBytes (folder.file ("Sn_PP.wav"), { 1, 2, 3, 4, 5 });

    DrumPad pad;
    ASSERT_TRUE (pad.loadLayersFromFolder (folder.path(), formats));
    // The PP layer had no other file, so it disappears instead of staying as an empty range. The F
    // layer keeps its own 0.55 to 0.8 and does not spread into the space left.
    const std::vector<ExpectedLayer> expected { { 0.55f, 0.8f, { "Sn_F.wav" } } };
    EXPECT_EQ (describe (layersOf (pad)), describe (expected));
}

TEST_F (Loading, ASingleFileReplacesEveryLayerWithOneFullRangeLayer)
{
    for (const auto* name : { "Sn_PP.wav", "Sn_F.wav" })
        fixtures::writeWav (folder.file (name), fixtures::constant (1, 16, 0.5f));

    DrumPad pad;
    ASSERT_TRUE (pad.loadLayersFromFolder (folder.path(), formats));
    // Two layers must exist first, or the single layer expected after the next load would prove
    // nothing about replacing them.
    ASSERT_EQ (layersOf (pad).size(), 2u);

    fixtures::TempFolder elsewhere;
    const auto single = fixtures::writeWav (elsewhere.file ("One.wav"), fixtures::constant (2, 100, 0.25f), 48000.0);
    ASSERT_TRUE (pad.loadSample (single, formats));

    const std::vector<ExpectedLayer> expected { { 0.0f, 1.0f, { "One.wav" } } };
    EXPECT_EQ (describe (layersOf (pad)), describe (expected));
    EXPECT_EQ (pad.samplePath, single);

    const auto sample = pad.getDisplaySample();
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->buffer.getNumChannels(), 2);
    EXPECT_EQ (sample->getNumFrames(), 100);
    EXPECT_EQ (sample->sampleRate, 48000.0);
}

TEST_F (Loading, ALoadThatDecodesNothingLeavesThePadAsItWas)
{
    const auto good = wav ("Good.wav");

    const auto garbage = folder.file ("Garbage.wav");
    // The broken inputs fail at different points: this one starts like a WAV but has no usable
    // chunks, the next has a proper header and no frames, and the last declares zero channels in
    // front of 64 data bytes.
    writeBytes (garbage, { 'R', 'I', 'F', 'F', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    const auto noFrames = fixtures::writeWav (folder.file ("Empty.wav"), juce::AudioBuffer<float> (1, 0));
    const auto noChannels = folder.file ("NoChannels.wav");
    writeWavHeader (noChannels, 0, 16, 64, 64);

    fixtures::TempFolder noAudio;
    noAudio.file ("readme.txt").replaceWithText ("not audio");
    noAudio.file ("Kick.m4a").replaceWithText ("not audio either");
    fixtures::TempFolder allBroken;
    writeBytes (allBroken.file ("Kick_PP.wav"), { 1, 2, 3 });
    writeBytes (allBroken.file ("Kick_FF.flac"), { 4, 5, 6 });
    fixtures::TempFolder empty;

    struct Case
    {
        const char* what;
        std::function<bool (DrumPad&)> load;
    };

    const Case cases[] = {
        { "a missing file", [&] (DrumPad& p) { return p.loadSample (folder.file ("Missing.wav"), formats); } },
        { "a file no format reads", [&] (DrumPad& p) { return p.loadSample (garbage, formats); } },
        { "a file with no frames", [&] (DrumPad& p) { return p.loadSample (noFrames, formats); } },
        { "a file with no channels", [&] (DrumPad& p) { return p.loadSample (noChannels, formats); } },
        { "a folder passed as a file", [&] (DrumPad& p) { return p.loadSample (empty.path(), formats); } },
        { "a file passed as a folder", [&] (DrumPad& p) { return p.loadLayersFromFolder (garbage, formats); } },
        { "a missing folder", [&] (DrumPad& p) { return p.loadLayersFromFolder (folder.file ("nowhere"), formats); } },
        { "an empty folder", [&] (DrumPad& p) { return p.loadLayersFromFolder (empty.path(), formats); } },
        { "a folder without audio files", [&] (DrumPad& p) { return p.loadLayersFromFolder (noAudio.path(), formats); } },
        { "a folder whose audio files all fail", [&] (DrumPad& p) { return p.loadLayersFromFolder (allBroken.path(), formats); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DrumPad pad;
        ASSERT_TRUE (pad.loadSample (good, formats));
        // The pad is loaded and sounding before the bad load, so each case can show that the set,
        // the path and the voice survive. The set is compared by pointer: it must be the same
        // object, not an equal one built again.
        pad.prepareToPlay (44100.0, 64);
        pad.trigger (1.0f);
        const auto before = pad.getSampleSet();

        EXPECT_FALSE (c.load (pad));
        EXPECT_EQ (pad.getSampleSet(), before);
        EXPECT_EQ (pad.samplePath, good);
        EXPECT_TRUE (pad.playing) << "a refused load does not stop the pad";
    }
}

TEST_F (Loading, RefusesDecodedAudioItCannotHold)
{
    struct Case
    {
        const char* what;
        int channels;
        juce::int64 frames;
        double rate;
        bool accepted;
    };

    // Buffer lengths are ints, so 2147483648 frames, one more than the largest int, cannot be
    // held. Each refused row spoils one field and leaves the others plausible, so a missing check
    // shows up under its own name.
    const Case cases[] = {
        { "an ordinary stereo file", 2, 100, 48000.0, true },
        { "no channels", 0, 100, 44100.0, false },
        { "no frames", 2, 0, 44100.0, false },
        { "more frames than an int holds", 1, (juce::int64) std::numeric_limits<int>::max() + 1, 44100.0, false },
        { "a negative length", 1, -5, 44100.0, false },
        { "no sample rate", 1, 100, 0.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ClaimingReader reader (c.channels, c.frames, c.rate);
        const auto sample = LoadedSample::fromReader (reader, folder.file ("claimed.wav"));
        ASSERT_EQ (sample != nullptr, c.accepted);
        if (sample != nullptr)
        {
            EXPECT_EQ (sample->buffer.getNumChannels(), c.channels);
            EXPECT_EQ (sample->getNumFrames(), c.frames);
            EXPECT_EQ (sample->sampleRate, c.rate);
            // Reads the last frame of the second channel, to show the copy reaches both ends. It
            // relies on the accepted row having two channels and 100 frames; a smaller accepted
            // row would read outside the buffer.
            EXPECT_EQ (sample->buffer.getSample (1, 99), 0.25f);
        }
    }
}

TEST_F (Loading, ADamagedHeaderCannotMakeTheLoaderAllocateWhatItClaims)
{
    const auto file = folder.file ("Truncated.wav");
    writeWavHeader (file, 1, 16, 0x7ffffff0u, 200); // claims a billion frames, holds 100

    DrumPad pad;
    // Either outcome passes: the load may be refused, or it may keep a length near what is there.
    // The file is 44 + 200 = 244 bytes, so an accepted sample has between 100 and 244 frames.
    if (pad.loadSample (file, formats))
    {
        // What the file holds (the size bound counts its header too), not a gigabyte of silence.
        EXPECT_GE (pad.getDisplaySample()->getNumFrames(), 100);
        EXPECT_LE (pad.getDisplaySample()->getNumFrames(), (int) file.getSize());
    }
}

TEST_F (Loading, NonFiniteSamplesAreSilenced)
{
    auto sample = fixtures::constant (1, 16, 0.5f);
    sample.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    sample.setSample (0, 7, std::numeric_limits<float>::infinity());
    // 32 bits stores floats, which can carry NaN and infinity to the loader; integer samples could
    // not. Frame 8 lies right after a bad frame and must keep its 0.5, so only the bad values are
    // zeroed.
    const auto file = fixtures::writeWav (folder.file ("Nan.wav"), sample, 44100.0, 32);

    DrumPad pad;
    ASSERT_TRUE (pad.loadSample (file, formats));
    const auto loaded = pad.getDisplaySample();
    EXPECT_EQ (loaded->buffer.getSample (0, 3), 0.0f);
    EXPECT_EQ (loaded->buffer.getSample (0, 7), 0.0f);
    EXPECT_EQ (loaded->buffer.getSample (0, 8), 0.5f);
}

TEST_F (Loading, ALoadStopsThePadAndTheNextNotePlaysTheNewSample)
{
    DrumPad pad;
    pad.prepareToPlay (44100.0, 64);
    // 4096 frames keep the old sample sounding well past the first 64-frame render. Without that
    // the pad could have stopped by itself, and the checks after the second load would pass for
    // the wrong reason.
    ASSERT_TRUE (pad.loadSample (wav ("Old.wav", 0.5f, 4096), formats));
    pad.trigger (1.0f);
    harness::renderPad (pad, 64);
    ASSERT_TRUE (pad.playing);

    ASSERT_TRUE (pad.loadSample (wav ("New.wav", 0.25f, 4096), formats));
    EXPECT_FALSE (pad.isPlaying()) << "the tile stops flashing before the audio thread notices";
    // The first block after the load must be exactly silent on both channels: the old voice leaves
    // no tail, and the new sample does not start without a note.
    EXPECT_EQ (harness::channelPeaks (harness::renderPad (pad, 64)), (std::vector<float> { 0.0f, 0.0f }));

    // With no attack the level is full by frame 10, so the reading is 0.25 * 0.7071 = 0.1768, the
    // new sample through a centred pad. The old one would give 0.3536.
    pad.attack = 0.0f;
    pad.trigger (1.0f);
    EXPECT_EQ (pad.newestVoice().sample->file.getFileName(), "New.wav");
    EXPECT_NEAR (harness::renderPad (pad, 64).getSample (0, 10), 0.25f * std::sqrt (0.5f), 1.0e-6f);
}

TEST_F (Loading, TheDisplayShowsTheLastPlayedSampleElseTheLayerOfAVelocityHundredHit)
{
    wav ("Sn_PP.wav");
    wav ("Sn_FF.wav");

    DrumPad pad;
    pad.prepareToPlay (44100.0, 64);
    ASSERT_TRUE (pad.loadLayersFromFolder (folder.path(), formats));
    // A velocity of 100 is 100 / 127 = 0.787, which lies in neither layer: PP ends at 0.15 and FF
    // starts at 0.8. The display must still find a sample, and FF is the one expected.
    EXPECT_EQ (pad.getDisplaySample()->file.getFileName(), "Sn_FF.wav");

    // 0.1 lies inside PP's 0.05 to 0.15, so the display moves away from its default. The reset
    // then has to forget the played sample, or PP would stay on show.
    pad.trigger (0.1f);
    EXPECT_EQ (pad.getDisplaySample()->file.getFileName(), "Sn_PP.wav");

    pad.reset();
    EXPECT_EQ (pad.getDisplaySample()->file.getFileName(), "Sn_FF.wav");
}

TEST (LevelWords, MapToTheirVelocityRanges)
{
    // The six levels join without gaps, each starting where the one below ends, from 0 to 1. A
    // word that is not a level, here the lower-case "ff", gets the full range instead of an error.
    const std::tuple<const char*, float, float> levels[] = {
        { "Ghost", 0.0f, 0.05f }, { "PP", 0.05f, 0.15f }, { "P", 0.15f, 0.35f },
        { "MP", 0.35f, 0.55f }, { "F", 0.55f, 0.8f }, { "FF", 0.8f, 1.0f }, { "ff", 0.0f, 1.0f },
    };

    for (const auto& [word, low, high] : levels)
    {
        SCOPED_TRACE (word);
        EXPECT_EQ (SampleSetLoader::velocityLowForLevel (word), low);
        EXPECT_EQ (SampleSetLoader::velocityHighForLevel (word), high);
    }
}
