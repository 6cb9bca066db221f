/*
 * Generates the factory kit once into a temporary folder, then checks its files, its audio and the
 * way a processor loads and plays it. The fixture owns that folder and every TEST_F reads the same
 * kit from it, so a test that has to write uses a sibling folder such as "Again", "Replaced" or
 * "Moved" and leaves the shared kit as generated. Two helpers further down check a loaded
 * processor, one its layers and one its sound; the tests that load from pad folders and from the
 * kit file both run them.
 */
#include "engine/DefaultKit.h"
#include "engine/KovaltoProcessor.h"
#include "factorykit/FactoryKit.h"
#include "factorykit/FactoryKitGenerator.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    // One generated kit for the whole suite: synthesizing it takes about a second.
    class FactoryKitTest : public ::testing::Test
    {
    protected:
        // GoogleTest calls this once before the first test of the suite. The folder has to exist
        // before kitFolder() is called, because that dereferences it.
        static void SetUpTestSuite()
        {
            folder = std::make_unique<fixtures::TempFolder>();
            const auto result = FactoryKitGenerator::generate (kitFolder());
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        }

        static void TearDownTestSuite() { folder.reset(); }

        // Valid only between SetUpTestSuite and TearDownTestSuite, while the folder pointer is
        // set.
        static juce::File kitFolder() { return folder->file ("FactoryKit"); }

        // Lists files at any depth below root. findChildFiles promises no order, so the sort is
        // what lets two kits be compared index by index and makes the digest repeatable.
        static juce::Array<juce::File> allFiles (const juce::File& root)
        {
            auto files = root.findChildFiles (juce::File::findFiles, true);
            std::sort (files.begin(), files.end());
            return files;
        }

        static std::unique_ptr<fixtures::TempFolder> folder;
    };

    std::unique_ptr<fixtures::TempFolder> FactoryKitTest::folder;

    // Written as toHexString prints it: lower case, with no padding to sixteen digits.
    constexpr const char* expectedDigest = "bc99caa4d4fb2bc5";
}

TEST_F (FactoryKitTest, TwoGenerationsAreBitIdentical)
{
    const auto second = folder->file ("Again");
    ASSERT_TRUE (FactoryKitGenerator::generate (second).wasOk());

    const auto a = allFiles (kitFolder()), b = allFiles (second);
    ASSERT_EQ (a.size(), b.size());
    // Twelve pads with three levels of three variations make 108 samples, and the kit file is the
    // 109th.
    ASSERT_EQ (a.size(), 12 * 9 + 1);

    for (int i = 0; i < a.size(); ++i)
    {
        // The two kits have different roots, so only the paths below each root can match.
        EXPECT_EQ (a[i].getRelativePathFrom (kitFolder()), b[i].getRelativePathFrom (second));
        juce::MemoryBlock x, y;
        a[i].loadFileAsData (x);
        b[i].loadFileAsData (y);
        EXPECT_TRUE (x == y) << a[i].getFullPathName();
    }
}

TEST_F (FactoryKitTest, MatchesTheKitEveryOtherMachineGenerates)
{
    // A digest of every sample file, as generated where this value was recorded. A different compiler,
    // C library or processor that changed a single bit fails here. After an intended change to
    // the sounds, record the new value.
    std::uint64_t digest = 0xcbf29ce484222325ull; // FNV-1a over names and contents
    // Each call carries on from the digest the last one left, so the order of the calls counts.
    // The multiplication wraps modulo 2^64, which unsigned arithmetic defines.
    auto add = [&digest] (const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
        {
            // Read as unsigned: a signed byte of 0x80 or more would be sign-extended and flip the
            // upper bits of the digest too.
            digest ^= static_cast<const unsigned char*> (data)[i];
            digest *= 0x100000001b3ull;
        }
    };

    for (const auto& file : allFiles (kitFolder()))
    {
        // The kit file stays out of the digest, so a change to its text alone needs no new value.
        if (! file.hasFileExtension ("wav"))
            continue;

        // Hashing the name as well makes a renamed or swapped sample change the digest. The path
        // is relative because the temporary folder differs between runs.
        const auto name = file.getRelativePathFrom (kitFolder()).toStdString();
        add (name.data(), name.size());
        // A new block for each file, since loadFileAsData appends to what the block already holds.
        juce::MemoryBlock content;
        file.loadFileAsData (content);
        add (content.getData(), content.getSize());
    }

    EXPECT_EQ (juce::String::toHexString ((juce::int64) digest), juce::String (expectedDigest));
}

TEST_F (FactoryKitTest, RegeneratingReplacesTheKitWithoutLeftovers)
{
    const auto target = folder->file ("Replaced");
    ASSERT_TRUE (target.getChildFile ("Stale").createDirectory());
    // Variations are numbered 1 to 3, so no generated file has this name; it disappears only if
    // the old contents are removed rather than written over.
    target.getChildFile ("Kick/Kick_FF_9.wav").create();

    ASSERT_TRUE (FactoryKitGenerator::generate (target).wasOk());
    EXPECT_FALSE (target.getChildFile ("Stale").exists());
    EXPECT_FALSE (target.getChildFile ("Kick/Kick_FF_9.wav").exists());
    EXPECT_FALSE (target.getSiblingFile ("Replaced.partial").exists());
    EXPECT_EQ (allFiles (target).size(), 12 * 9 + 1);
}

TEST_F (FactoryKitTest, EverySampleIsANormalizedHitThatStartsAndEndsWithoutAJump)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // About 0.891 of full scale.
    const float expectedPeak = juce::Decibels::decibelsToGain (-1.0f);

    for (const auto& pad : FactoryKit::pads())
    {
        for (const auto& level : FactoryKit::levels())
        {
            for (int v = 1; v <= FactoryKit::variationsPerLevel; ++v)
            {
                const auto file = kitFolder().getChildFile (pad.folder).getChildFile (FactoryKit::sampleFileName (pad, level, v));
                std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
                // Has to stop the test, because the lines below dereference the reader.
                ASSERT_NE (reader, nullptr) << file.getFullPathName();
                EXPECT_EQ (reader->sampleRate, 48000.0);
                EXPECT_EQ (reader->bitsPerSample, 24u);

                juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
                reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
                const int n = audio.getNumSamples();
                const auto name = file.getFileName();

                EXPECT_GT (n, 2400) << name;                               // longer than 50 ms
                // This overload of getMagnitude takes the peak over all channels, whereas the
                // single-frame checks below read channel 0.
                EXPECT_NEAR (audio.getMagnitude (0, n), expectedPeak, 0.001f) << name;
                EXPECT_EQ (audio.getSample (0, 0), 0.0f) << name;          // starts from silence
                EXPECT_EQ (audio.getSample (0, n - 1), 0.0f) << name;      // and fades out to it
                // The last 48 frames are 1 ms at 48 kHz. Keeping them below 0.01 shows a gradual
                // fade, which a lone zero in the final frame would not.
                EXPECT_LT (audio.getMagnitude (0, n - 48, 48), 0.01f) << name;

                double sum = 0.0;
                for (int i = 0; i < n; ++i)
                    sum += audio.getSample (0, i);
                EXPECT_LT (std::abs (sum / n), 0.005) << "DC offset in " << name;
            }
        }
    }
}

// Compares whole files. If both files of a pair were missing, their empty blocks would be equal
// and the check would fail.
TEST_F (FactoryKitTest, RoundRobinVariationsAndLevelsDiffer)
{
    juce::MemoryBlock first, second, soft;
    kitFolder().getChildFile ("Snare/Snare_FF_1.wav").loadFileAsData (first);
    kitFolder().getChildFile ("Snare/Snare_FF_2.wav").loadFileAsData (second);
    kitFolder().getChildFile ("Snare/Snare_PP_1.wav").loadFileAsData (soft);
    EXPECT_FALSE (first == second);
    EXPECT_FALSE (first == soft);
}

namespace
{
    void expectThreeLayersOfThreeOnEveryPad (const KovaltoProcessor& processor)
    {
        // The ranges leave gaps: a velocity of 0.25, for example, lies in none of them. The bounds
        // are compared exactly, as floats.
        const float ranges[3][2] = { { 0.05f, 0.15f }, { 0.35f, 0.55f }, { 0.8f, 1.0f } };

        for (size_t p = 0; p < FactoryKit::pads().size(); ++p)
        {
            const auto set = processor.pads[p].getSampleSet();
            ASSERT_NE (set, nullptr) << FactoryKit::pads()[p].folder;
            ASSERT_EQ (set->layers.size(), 3) << FactoryKit::pads()[p].folder;

            for (int l = 0; l < 3; ++l)
            {
                EXPECT_EQ (set->layers[l]->samples.size(), 3) << FactoryKit::pads()[p].folder;
                EXPECT_EQ (set->layers[l]->velocityLow, ranges[l][0]);
                EXPECT_EQ (set->layers[l]->velocityHigh, ranges[l][1]);
            }
        }
    }

    // With separate outputs on, each default note sounds on its pad's bus, and on no other.
    void expectEveryDefaultNotePlaysOnItsBus (KovaltoProcessor& processor)
    {
        // Set before prepareToPlay, which runs once here; the loop then goes from pad to pad with
        // only releaseResources in between.
        processor.multiOut = true;
        processor.prepareToPlay (48000.0, 512);

        for (size_t p = 0; p < FactoryKit::pads().size(); ++p)
        {
            // Seven stereo buses, with bus b on channels 2b and 2b + 1, so bus 3 starts at channel
            // 6. A new AudioBuffer holds undefined samples, so the zeros expected below have to be
            // written by processBlock.
            juce::AudioBuffer<float> buffer (14, 512);
            juce::MidiBuffer midi;
            // 100 / 127 is about 0.79, between the second layer's top of 0.55 and the third
            // layer's bottom of 0.8, and the pad is still expected to sound.
            midi.addEvent (juce::MidiMessage::noteOn (10, defaultKit()[p].midiNote, (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);

            const int bus = defaultKit()[p].outputBus;
            for (int b = 0; b < 7; ++b)
            {
                const float level = buffer.getMagnitude (2 * b, 0, 512);
                if (b == bus)
                    EXPECT_GT (level, 0.01f) << FactoryKit::pads()[p].folder;
                else
                    EXPECT_EQ (level, 0.0f) << FactoryKit::pads()[p].folder << " on bus " << b;
            }

            processor.releaseResources(); // silence it before the next pad
        }
    }
}

// No kit file is involved here, so the notes and buses have to be those a new processor starts
// with.
TEST_F (FactoryKitTest, EveryPadFolderLoadsAsThreeLayersOfThreeAndPlaysOnItsDefaultNoteAndBus)
{
    KovaltoProcessor processor;
    for (size_t p = 0; p < FactoryKit::pads().size(); ++p)
        ASSERT_TRUE (processor.pads[p].loadLayersFromFolder (kitFolder().getChildFile (FactoryKit::pads()[p].folder),
                                                             processor.formatManager));

    expectThreeLayersOfThreeOnEveryPad (processor);
    expectEveryDefaultNotePlaysOnItsBus (processor);
}

TEST_F (FactoryKitTest, TheKitFileLoadsEveryPadFromWhereverTheKitWasMoved)
{
    const auto moved = folder->file ("Moved/FactoryKit");
    ASSERT_TRUE (moved.getParentDirectory().createDirectory());
    ASSERT_TRUE (kitFolder().copyDirectoryTo (moved));

    KovaltoProcessor processor;
    ASSERT_TRUE (processor.loadKit (moved.getChildFile (FactoryKit::kitFileName())));
    EXPECT_EQ (processor.getNumPads(), 12);

    expectThreeLayersOfThreeOnEveryPad (processor);

    for (size_t p = 0; p < FactoryKit::pads().size(); ++p)
    {
        const auto& pad = processor.pads[p];
        // The original kit still exists and would load just as well, so this path is what proves
        // that the pads follow the copied kit file.
        EXPECT_EQ (pad.samplePath, moved.getChildFile (FactoryKit::pads()[p].folder));
        EXPECT_EQ (pad.name, defaultKit()[p].name);
        EXPECT_EQ (pad.midiNote.load(), defaultKit()[p].midiNote);
        EXPECT_EQ (pad.volume.load(), FactoryKit::pads()[p].volume);
        EXPECT_EQ (pad.chokeGroup.load(), FactoryKit::pads()[p].chokeGroup);
    }

    expectEveryDefaultNotePlaysOnItsBus (processor);
}

TEST_F (FactoryKitTest, TheKitFilePointsEachDefaultPadAtItsFolderRelatively)
{
    const auto xml = juce::parseXML (kitFolder().getChildFile (FactoryKit::kitFileName()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KovaltoKit"));
    EXPECT_EQ (xml->getIntAttribute ("numPads"), 12);

    int seen = 0;
    for (auto* pad : xml->getChildWithTagNameIterator ("Pad"))
    {
        // A missing index becomes -1 and fails the range check, which also guards the array access
        // below.
        const int index = pad->getIntAttribute ("index", -1);
        ASSERT_TRUE (index >= 0 && index < 12);
        const auto relative = pad->getStringAttribute ("sampleRelativePath");
        EXPECT_EQ (relative, FactoryKit::pads()[(size_t) index].folder);
        EXPECT_TRUE (kitFolder().getChildFile (relative).isDirectory());
        EXPECT_FALSE (pad->hasAttribute ("samplePath")) << "an absolute path would tie the kit to one machine";
        ++seen;
    }
    EXPECT_EQ (seen, 12);
}

// A plain TEST under a suite name of its own, because GoogleTest does not allow TEST and TEST_F to
// share one. It needs no generated kit.
TEST (FactoryKitDefaults, ANewInstanceStillStartsWithTheEmptyDefaultKit)
{
    KovaltoProcessor processor;
    for (int i = 0; i < processor.getNumPads(); ++i)
        EXPECT_FALSE (processor.pads[(size_t) i].hasSample()) << "pad " << i;
}
