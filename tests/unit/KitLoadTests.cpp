/*
 * Checks that loading a kit either replaces everything or changes nothing, and that it stays
 * within the memory budget. Most tests write WAV and kit files into a temporary folder, load them
 * through a processor, then look at its pads, messages and sample buffers. Where a load must be
 * refused, a snapshot taken beforehand is compared with one taken after it. The budget comes from
 * an environment variable shared by the whole process, so it has to be set before the load it
 * should govern and removed afterwards.
 */
#include "engine/KovaltoProcessor.h"
#include "engine/MemoryBudget.h"
#include "support/KitSnapshot.h"
#include "support/LoadCases.h"
#include "support/WavFixtures.h"

#include "formats/DrumkitFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <set>
#include <sys/resource.h>

namespace
{
    // The audio memory and the values a processor's pads play.
    std::set<const float*> audioOf (const KovaltoProcessor& processor)
    {
        // The address of a buffer's first channel stands for the audio itself. Samples that share
        // one buffer collapse to one entry, so the size of the set counts the copies in memory,
        // not the samples.
        std::set<const float*> audio;
        for (const auto& pad : processor.pads)
            if (auto set = pad.getSampleSet())
                for (auto* layer : set->layers)
                    for (auto* sample : layer->samples)
                        audio.insert (sample->buffer.getReadPointer (0));
        return audio;
    }

    void useOldKit (KovaltoProcessor& processor, const juce::File& folder)
    {
        ASSERT_TRUE (processor.applyKit (fixtures::oldKit (folder), KovaltoProcessor::FailedSamples::keepTheirPaths).applied());
        // Pad 3 of the old kit plays 0.4, while the new kits below start at 0.6, so the two can't
        // be mistaken for each other. A failed ASSERT leaves only this helper; the calling test
        // goes on with the failure recorded.
        ASSERT_NEAR (processor.pads[3].getSampleSet()->firstSample()->buffer.getSample (0, 10), 0.4f, 1.0e-6f);
    }

    // Sets KOVALTO_MEMORY_BUDGET_MB while it lives.
    struct BudgetOf
    {
        // The last argument replaces a value that is already set. Declare the object before the
        // load and keep it in scope until the load is over.
        explicit BudgetOf (int megabytes) { setenv ("KOVALTO_MEMORY_BUDGET_MB", juce::String (megabytes).toRawUTF8(), 1); }
        ~BudgetOf() { unsetenv ("KOVALTO_MEMORY_BUDGET_MB"); }
    };

    long peakResidentKilobytes()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        // This is the process's highest resident size so far, in kilobytes on Linux. It never
        // falls when memory is freed, so a difference between two calls shows how far the peak
        // rose in between, even for memory already given back.
        return usage.ru_maxrss;
    }

    // A mono 8-bit WAV of `dataBytes` frames of one value, written in pieces.
    juce::File write8BitWav (const juce::File& file, juce::int64 dataBytes)
    {
        juce::FileOutputStream out (file);
        // A FileOutputStream opens an existing file at its end, so without these two calls the
        // header would land behind the old contents.
        out.setPosition (0);
        out.truncate();
        out.write ("RIFF", 4);
        // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
        // data chunk's header make the 36.
        out.writeInt ((int) (dataBytes + 36));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);     // PCM
        out.writeShort (1);     // mono
        out.writeInt (44100);
        out.writeInt (44100);   // bytes per second
        out.writeShort (1);     // bytes per frame
        out.writeShort (8);     // bits
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        // 8-bit WAV samples are unsigned around 128, so 0xa0, which is 160, plays as (160 - 128) /
        // 128 = 0.25.
        const std::vector<char> piece (1 << 20, (char) 0xa0);
        // One 1 MB piece is reused, so writing the file adds little to the peak memory measured
        // later. The jmin cuts the last piece short when dataBytes isn't a whole number of pieces.
        for (juce::int64 written = 0; written < dataBytes; written += (juce::int64) piece.size())
            out.write (piece.data(), (size_t) juce::jmin ((juce::int64) piece.size(), dataBytes - written));
        return file;
    }

    // Pad p plays files[p], and numPads matches the list, so tests can use the same index for
    // both.
    KitDescription kitOfFiles (const std::vector<juce::File>& files)
    {
        KitDescription kit;
        kit.numPads = (int) files.size();
        for (size_t p = 0; p < files.size(); ++p)
        {
            KitPadDescription pad;
            pad.name = "Budget " + juce::String ((int) p);
            pad.sample.path = files[p];
            kit.pads.push_back (pad);
        }
        return kit;
    }
}

TEST (KitLoad, ALoadIsWholeOrChangesNothingAndNoPadKeepsTheOldKitsAudio)
{
    fixtures::TempFolder folder;

    for (const auto& c : fixtures::writeEveryLoadCase (folder.path()))
    {
        SCOPED_TRACE (c.name);
        KovaltoProcessor processor;
        useOldKit (processor, folder.path());
        const auto before = fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects);
        // These addresses are collected while the old kit is still in place, for the check that no
        // pad holds on to them.
        const auto oldAudio = audioOf (processor);

        juce::StringArray messages;
        EXPECT_EQ (processor.loadKit (c.file, nullptr, &messages), c.loads);

        if (! c.loads)
        {
            EXPECT_EQ (fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects), before);
            // A refused load must name the file in full, so the user can tell which one failed.
            EXPECT_TRUE (messages.joinIntoString ("\n").contains (c.file.getFullPathName())) << messages.joinIntoString ("\n");
            continue;
        }

        for (int p = 0; p < fixtures::loadCasePads; ++p)
        {
            SCOPED_TRACE (p);
            const auto& pad = processor.pads[(size_t) p];
            EXPECT_EQ (pad.getLabel().name, "New " + juce::String (p));
            EXPECT_EQ (pad.midiNote.load(), 60 + p);
            EXPECT_EQ (pad.getSamplePath(), c.file.getSiblingFile ("pad" + juce::String (p) + ".wav")) << "the path is kept";
            EXPECT_EQ (pad.sampleMissing.load(), c.padMarked[(size_t) p]);
            EXPECT_EQ (pad.hasSample(), ! c.padMarked[(size_t) p]);
            EXPECT_EQ (pad.getDisplaySample() == nullptr, c.padMarked[(size_t) p]) << "a marked pad draws no waveform";

            if (auto sample = pad.getDisplaySample())
            {
                // Each pad's file has its own level, 0.6 for pad 0 and 0.7 for pad 1, so a sample
                // that ended up on the wrong pad shows here.
                EXPECT_NEAR (sample->buffer.getSample (0, 10), 0.6f + 0.1f * (float) p, 1.0e-6f);
            }

            if (c.padMarked[(size_t) p])
            {
                EXPECT_TRUE (messages.joinIntoString ("\n").contains (pad.getSamplePath().getFileName()));
            }
        }

        for (const auto* audio : audioOf (processor))
            EXPECT_EQ (oldAudio.count (audio), 0u) << "a pad plays the old kit's audio";

        // Silence, not the old kit, from the marked pads.
        processor.prepareToPlay (44100.0, 256);
        for (int p = 0; p < fixtures::loadCasePads; ++p)
            if (c.padMarked[(size_t) p])
                processor.pads[(size_t) p].trigger (1.0f);
        // JUCE doesn't clear a new AudioBuffer, so the silence expected below has to be written by
        // processBlock.
        juce::AudioBuffer<float> out (2, 256);
        juce::MidiBuffer none;
        for (int p = 0; p < fixtures::loadCasePads; ++p)
            if (! c.padMarked[(size_t) p])
                processor.pads[(size_t) p].midiNote = 0; // only the marked pads may sound
        processor.processBlock (out, none);
        EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
    }
}

TEST (KitLoad, TheSamePathLoadedAgainReadsTheDiskAgain)
{
    fixtures::TempFolder folder;
    std::vector<juce::File> files;
    // Each sample gets a folder of its own, so one path can be broken by moving the folder while
    // the other stays valid.
    for (const char* pad : { "kick", "snare" })
        if (folder.file (pad).createDirectory())
            files.push_back (fixtures::writeWav (folder.file (juce::String (pad) + "/hit.wav"), fixtures::constant (1, 300, 0.5f)));
    const auto kitFile = folder.file ("kit.drumkit");
    ASSERT_TRUE (DrumkitFile::write (kitOfFiles (files), kitFile));

    KovaltoProcessor processor;
    ASSERT_TRUE (processor.loadKit (kitFile));
    ASSERT_TRUE (processor.pads[1].hasSample());

    // A file rewritten in place (same length) is read again.
    juce::Thread::sleep (20);
    // Length and path stay the same and only the level drops from 0.5 to 0.25, so audio kept from
    // the first load would show at once. The pause before it lets the file's modification time
    // differ.
    fixtures::writeWav (files[0], fixtures::constant (1, 300, 0.25f));
    ASSERT_TRUE (folder.file ("snare").moveFileTo (folder.file ("snare moved")));
    // One sample is now missing, but the load still succeeds: a pad that can't be filled is marked
    // and doesn't sink the rest of the kit.
    ASSERT_TRUE (processor.loadKit (kitFile));

    EXPECT_NEAR (processor.pads[0].getDisplaySample()->buffer.getSample (0, 10), 0.25f, 1.0e-6f);
    EXPECT_TRUE (processor.pads[1].sampleMissing.load());
    EXPECT_FALSE (processor.pads[1].hasSample());

    // Saved in that state, the moved pad keeps its path, and a restart shows the mark again.
    const auto saved = folder.file ("saved.drumkit");
    ASSERT_TRUE (processor.saveKit (saved));
    KovaltoProcessor restarted;
    ASSERT_TRUE (restarted.loadKit (saved));
    // The path points to where the sample used to be, with nothing there at the time of saving.
    // Keeping it is what lets the last load below recover the pad.
    EXPECT_EQ (restarted.pads[1].getSamplePath(), files[1]);
    EXPECT_TRUE (restarted.pads[1].sampleMissing.load());

    // And once the folder is back, the same load plays it.
    ASSERT_TRUE (folder.file ("snare moved").moveFileTo (folder.file ("snare")));
    ASSERT_TRUE (restarted.loadKit (saved));
    EXPECT_FALSE (restarted.pads[1].sampleMissing.load());
    EXPECT_TRUE (restarted.pads[1].hasSample());
}

TEST (KitLoad, AKitOverTheMemoryBudgetIsRefusedBeforeAnythingIsDecoded)
{
    fixtures::TempFolder folder;
    // Two 16-bit files of 300,000 frames: 1.2 MB each as float, 2.4 MB together.
    std::vector<juce::File> files;
    // On disk the two files take about 1.2 MB together, which would fit either budget. Only
    // counting them as float, 4 bytes a frame, takes them over 2 MB.
    for (int p = 0; p < 2; ++p)
        files.push_back (fixtures::writeWav (folder.file ("big" + juce::String (p) + ".wav"),
                                             fixtures::constant (1, 300000, 0.3f), 44100.0, 16));
    const auto kitFile = folder.file ("big.drumkit");
    ASSERT_TRUE (DrumkitFile::write (kitOfFiles (files), kitFile));

    // Streamed, only the parts held in memory count.
    struct Case
    {
        int budgetMegabytes;
        bool stream, loads;
    };

    // The same kit fails at 2 MB held whole, passes at 3 MB, and passes at 2 MB once streamed, so
    // both the limit and the way of counting are covered.
    for (const auto& c : { Case { 2, false, false }, Case { 3, false, true }, Case { 2, true, true } })
    {
        SCOPED_TRACE (testing::Message() << c.budgetMegabytes << (c.stream ? " MB, streaming" : " MB, held whole"));
        const BudgetOf budget (c.budgetMegabytes);
        KovaltoProcessor processor;
        useOldKit (processor, folder.path());
        // Set before the snapshot, so the switch itself doesn't count as a change made by the
        // refused load.
        processor.streamSamples = c.stream;
        const auto before = fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects);

        juce::StringArray messages;
        EXPECT_EQ (processor.loadKit (kitFile, nullptr, &messages), c.loads);

        if (c.loads)
        {
            ASSERT_TRUE (processor.pads[1].hasSample());
            EXPECT_EQ (processor.pads[1].getDisplaySample()->isStreamed(), c.stream);
            continue;
        }

        EXPECT_EQ (fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects), before);
        const auto message = messages.joinIntoString ("\n");
        // 2 x 300,000 x 4 bytes is 2,400,000, and divided by 1,048,576 that is 2.29, hence 2.3 and
        // not 2.4.
        EXPECT_TRUE (message.contains ("2.3 MB")) << message;  // the total
        EXPECT_TRUE (message.contains ("2.0 MB")) << message;  // the budget
        EXPECT_TRUE (message.contains (files[0].getFullPathName())) << message;
    }
}

TEST (KitLoad, An8BitFileThatGrowsBeyondTheBudgetAsFloatIsRefusedWithinLittleMemory)
{
    fixtures::TempFolder folder;
    // 64 MB on the disk, within the budget; 256 MB as float, beyond it.
    const auto huge = write8BitWav (folder.file ("huge.wav"), (juce::int64) 64 << 20);
    const BudgetOf budget (200);

    KovaltoProcessor processor;
    useOldKit (processor, folder.path());
    const auto before = fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects);
    // Taken after the old kit is loaded, so its memory isn't counted against the loads that
    // follow.
    const auto peakBefore = peakResidentKilobytes();

    // Streamed, it loads and holds a fraction of a second of it.
    auto streamed = kitOfFiles ({ huge });
    // applyKit gets the description directly, so streaming is chosen in the kit's master here and
    // not on the processor.
    streamed.master.streamSamples = true;
    KovaltoProcessor streaming;
    EXPECT_TRUE (streaming.applyKit (streamed, KovaltoProcessor::FailedSamples::failTheLoadWhenNoneLoads).applied());
    ASSERT_TRUE (streaming.pads[0].hasSample());
    EXPECT_TRUE (streaming.pads[0].getDisplaySample()->isStreamed());
    // The limit is 100 MB in kilobytes. Decoding the whole file would need 256 MB and push the
    // peak past it, even if the memory were freed straight away.
    EXPECT_LT (peakResidentKilobytes() - peakBefore, 100 * 1024);

    auto wholeKit = kitOfFiles ({ huge });
    wholeKit.master.streamSamples = false;
    // The kit has a single pad, so when its sample is refused none has loaded, and this policy
    // turns that into a failed load with an error.
    const auto load = processor.applyKit (wholeKit, KovaltoProcessor::FailedSamples::failTheLoadWhenNoneLoads);

    EXPECT_FALSE (load.applied());
    EXPECT_TRUE (load.error.contains ("256.0 MB")) << load.error;
    EXPECT_TRUE (load.error.contains ("200.0 MB")) << load.error;
    EXPECT_EQ (fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects), before);
    // Still measured from peakBefore, so the streamed load and the refused one must stay under the
    // limit together.
    EXPECT_LT (peakResidentKilobytes() - peakBefore, 100 * 1024);

    // A host restore of it keeps the pad's path, marked, rather than losing it.
    const auto restore = processor.applyKit (wholeKit, KovaltoProcessor::FailedSamples::keepTheirPaths);
    // The same kit over the same budget is applied this time; only the policy for failed samples
    // differs.
    EXPECT_TRUE (restore.applied());
    EXPECT_EQ (processor.pads[0].getSamplePath(), huge);
    EXPECT_TRUE (processor.pads[0].sampleMissing.load());
    EXPECT_FALSE (processor.pads[0].hasSample());
    EXPECT_LT (peakResidentKilobytes() - peakBefore, 100 * 1024);
}

TEST (KitLoad, OneFilePlayedByFiveHundredRegionsIsDecodedOnce)
{
    fixtures::TempFolder folder;
    fixtures::writeWav (folder.file ("one.wav"), fixtures::constant (2, 20000, 0.5f));
    juce::String sfz;
    // Keys run from 36 to 85 and start again every 50 regions with the next velocity band of 12,
    // so no two regions share both. Region 73 gets key 59, velocities 13 to 24, volume -0.73 and
    // tune 3. Differing volume and tune must not lead to separate copies of the audio.
    for (int r = 0; r < 500; ++r)
        sfz << "<region> sample=one.wav key=" << (36 + r % 50) << " lovel=" << (1 + (r / 50) * 12) << " hivel="
            << (12 + (r / 50) * 12) << " volume=-" << juce::String (r * 0.01) << " tune=" << (r % 7) << "\n";
    const auto kitFile = folder.file ("shared.sfz");
    kitFile.replaceWithText (sfz);

    KovaltoProcessor processor;
    juce::StringArray messages;
    ASSERT_TRUE (processor.loadKit (kitFile, nullptr, &messages)) << messages.joinIntoString ("\n");

    std::set<float> gains;
    int samples = 0;
    for (const auto& pad : processor.pads)
        if (auto set = pad.getSampleSet())
            for (auto* layer : set->layers)
                for (auto* sample : layer->samples)
                {
                    ++samples;
                    gains.insert (sample->gain);
                }

    EXPECT_EQ (samples, 500);
    // The volumes run from 0 to -4.99 dB. Ten different gains are enough to show that sharing the
    // audio didn't make the regions share one level.
    EXPECT_GE (gains.size(), 10u) << "the regions keep their own levels";
    EXPECT_EQ (audioOf (processor).size(), 1u) << "one copy of the audio";
}

TEST (KitLoad, PitchedCopiesAreMadeOnlyInTheMemoryTheSamplesLeave)
{
    // A 1.6 MB sample held whole under a 4 MB budget: a copy an octave up (0.8 MB) fits beside
    // it, one an octave down (3.2 MB) does not, and its hits play through the interpolator.
    fixtures::TempFolder folder;
    // 400,000 mono frames are 1,600,000 bytes as float, which leaves about 2.6 million of the
    // 4,194,304 in the budget for a pitched copy.
    const auto file = fixtures::writeWav (folder.file ("long.wav"),
                                          fixtures::makeBuffer (1, 400000, [] (int i) { return 0.25f * (float) std::sin (i * 0.05); }),
                                          48000.0, 16);
    const BudgetOf budget (4);

    for (const auto& [pitch, copied] : { std::pair { 12.0f, true }, std::pair { -12.0f, false } })
    {
        SCOPED_TRACE (pitch);
        KovaltoProcessor processor { KovaltoProcessor::StartingKit::emptyPads };
        processor.setNumPads (1);
        processor.streamSamples = false;
        // The same rate as the file, so pitch alone decides how long a copy is: 200,000 frames an
        // octave up, 800,000 an octave down.
        processor.prepareToPlay (48000.0, 512);
        // The pitch is set before the sample is loaded, so the load already knows which copy to
        // make.
        processor.pads[0].pitch = pitch;
        processor.loadSampleIntoPad (0, file);
        ASSERT_TRUE (processor.pads[0].hasSample());
        EXPECT_EQ (processor.pads[0].pitchedCopyBytes() > 0, copied);

        processor.pads[0].trigger (1.0f);
        // A null copy means the voice reads the original sample, so the hit still plays when the
        // copy was too big to make.
        EXPECT_EQ (processor.pads[0].newestVoice().copyPlayed() != nullptr, copied);
    }
}

// What a user sets the budget to: megabytes as given, and a figure of more digits than any
// memory has as no limit (its product in bytes overflowed into a budget of nothing, which refused
// every kit).
TEST (KitLoad, TheBudgetVariableReadsAsMegabytesAndAHugeFigureAsNoLimit)
{
    // "0" is taken literally as no memory at all, not as no limit. Twelve nines times 1,048,576 is
    // about 1.05e18 and still fits in 64 bits; the last figure doesn't fit even before it is
    // multiplied, and gives half the largest value.
    const std::pair<const char*, std::int64_t> cases[] = {
        { "512", 512LL * 1024 * 1024 },
        { "0", 0 },
        { "999999999999", 999999999999LL * 1024 * 1024 },
        { "99999999999999999999999", std::numeric_limits<std::int64_t>::max() / 2 },
    };

    for (const auto& [text, bytes] : cases)
    {
        SCOPED_TRACE (text);
        // Set directly, since BudgetOf takes an int and the longer figures don't fit in one.
        setenv ("KOVALTO_MEMORY_BUDGET_MB", text, 1);
        // The expected value changes with every round in one process, so the variable has to be
        // read on each call and not remembered from the first.
        EXPECT_EQ (MemoryBudget::processBudget(), bytes);
        unsetenv ("KOVALTO_MEMORY_BUDGET_MB");
    }
}
