#include "RealtimeHarness.h"

#include <gtest/gtest.h>

#include <chrono>

// Four threads at once for a couple of seconds: a loader replacing samples with files and
// folders, an editor sending pad presses and releases, moving knobs, resizing the kit and drawing
// waveforms, a maker of pitched copies for the pitch of the moment, and the audio thread
// rendering. Run under ThreadSanitizer as well as plainly.
TEST (Handover, SurvivesLoadsAndEditorPlayingWhileTheAudioThreadRenders)
{
    constexpr int maxBlock = 512;
    realtime::BusyKitFiles files;
    KovaltoProcessor processor;
    realtime::setUpBusyKit (processor, files, 48000.0, maxBlock);

    std::atomic<bool> keepGoing { true };
    std::atomic<int> editorActions { 0 };

    std::thread editor ([&] {
        juce::Random random (99);
        for (int n = 0; keepGoing.load(); ++n)
        {
            auto& pad = processor.pads[(size_t) random.nextInt (KovaltoProcessor::maxPads)];
            if (n % 2 == 0)
                pad.requestTrigger (random.nextFloat());
            else
                pad.requestStop();

            pad.filterCutoff = 20.0f + 20000.0f * random.nextFloat();
            pad.pitch = 48.0f * random.nextFloat() - 24.0f;

            if (n % 50 == 0)
                processor.setNumPads (8 + random.nextInt (KovaltoProcessor::maxPads - 7));

            // The message thread's housekeeping: replaced samples freed, and copies for the
            // pads whose pitch held still since its last look made on a decoding thread.
            if (n % 200 == 0)
                processor.collectAndReport();

            // The waveform display holds what it draws while loads replace it.
            if (auto shown = pad.getDisplaySample())
                if (shown->getNumFrames() <= 0 || shown->buffer.getNumChannels() <= 0)
                    ADD_FAILURE() << "drew an empty sample";

            editorActions.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (20)); // a busy editor, not a spinning one
        }
    });

    int blocks = 0;
    {
        realtime::BackgroundLoader loader (processor, files);
        realtime::BackgroundCopyMaker copyMaker (processor);
        const int blockSizes[] = { 512, 1, 64, 300, 17, 128 };
        juce::AudioBuffer<float> buffer (14, maxBlock);
        juce::MidiBuffer midi;

        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        while (std::chrono::steady_clock::now() < end)
        {
            const int size = blockSizes[blocks % 6];
            buffer.setSize (14, size, false, false, true);
            // A few hits a block (every few blocks the whole busy mixture), so the audio thread
            // gets through many blocks while the loads run, even under ThreadSanitizer.
            if (blocks % 8 == 0)
                realtime::fillBusyMidi (midi, blocks, size);
            else
            {
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (blocks * 7) % KovaltoProcessor::maxPads, (juce::uint8) 110), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (blocks * 3) % KovaltoProcessor::maxPads, (juce::uint8) 60), size / 2);
            }
            realtime::moveKnobs (processor, blocks);
            processor.processBlock (buffer, midi);
            ASSERT_TRUE (realtime::allFinite (buffer)) << "block " << blocks;
            ++blocks;
        }

        keepGoing = false;
        editor.join();
        EXPECT_GT (loader.loadsDone(), 0);
        EXPECT_GT (copyMaker.runsDone(), 0);
    }

    EXPECT_GT (blocks, 0);
    EXPECT_GT (editorActions.load(), 0);

    // Once the loads stop, the kit still plays. The knobs were left wherever the last block put
    // them (the master volume may be at 0, the pads on their own buses): set them back first.
    processor.setNumPads (KovaltoProcessor::maxPads);
    processor.masterVolume = 1.0f;
    processor.masterPan = 0.0f;
    processor.multiOut = false;
    juce::AudioBuffer<float> buffer (14, maxBlock);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 127), 0);
    processor.processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, maxBlock), 0.0f);
}

// A host changing its rate while the editor's loading thread replaces samples: whichever comes
// first, every pad ends up at the host's last rate, and plays between the changes.
TEST (Handover, RateChangesWhileALoaderReplacesSamplesLeaveEveryPadAtTheLastRate)
{
    constexpr int maxBlock = 256;
    realtime::BusyKitFiles files;
    KovaltoProcessor processor;
    realtime::setUpBusyKit (processor, files, 44100.0, maxBlock);
    juce::AudioBuffer<float> buffer (14, maxBlock);
    juce::MidiBuffer midi;
    const double rates[] = { 48000.0, 96000.0, 44100.0, 22050.0, 48000.0 };

    {
        realtime::BackgroundLoader loader (processor, files);

        for (int change = 0; change < 10; ++change)
        {
            processor.releaseResources();
            processor.prepareToPlay (rates[change % 5], maxBlock);

            for (int block = 0; block < 20; ++block)
            {
                realtime::fillBusyMidi (midi, block, maxBlock);
                processor.processBlock (buffer, midi);
                ASSERT_TRUE (realtime::allFinite (buffer)) << "change " << change << " block " << block;
            }
        }

        EXPECT_GT (loader.loadsDone(), 0);
    }

    for (const auto& pad : processor.pads)
    {
        const auto set = pad.getSampleSet();
        ASSERT_NE (set, nullptr);
        for (const auto* layer : set->layers)
            for (const auto* sample : layer->samples)
                ASSERT_EQ (sample->sampleRate, 48000.0) << sample->file.getFileName();
    }
}

TEST (Handover, ReplacedSetsAreFreedOnceTheAudioThreadHasMovedOn)
{
    realtime::BusyKitFiles files;
    DrumPad pad;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    pad.prepareToPlay (44100.0, 256);

    // With no audio running, every replaced set goes at once.
    for (int n = 0; n < 20; ++n)
        ASSERT_TRUE (pad.loadSample (files.pick (n % 3), formats));

    // A sample the editor still draws outlives its set.
    auto shown = pad.getDisplaySample();
    ASSERT_NE (shown, nullptr);
    const auto frames = shown->getNumFrames();
    ASSERT_TRUE (pad.loadSample (files.pick (0), formats)); // 30000 frames, the one shown has 4000
    EXPECT_EQ (shown->getNumFrames(), frames);
    EXPECT_EQ (shown->getReferenceCount(), 1);
}

TEST (Handover, ASetStillInUseWhenReplacedIsFreedByALaterCollection)
{
    SampleSetHandover handover;
    SampleSet::Ptr first = new SampleSet();
    handover.publish (first);

    {
        // The audio thread is inside a block, using the first set, for longer than a load waits.
        const SampleSetHandover::AudioScope block (handover);
        ASSERT_EQ (block.set(), first.get());
        std::thread loader ([&handover] { handover.publish (new SampleSet()); });
        loader.join();

        EXPECT_EQ (handover.numRetiredForTesting(), 1);
        handover.collectRetired();
        EXPECT_EQ (handover.numRetiredForTesting(), 1) << "still in use";
        EXPECT_GT (first->getReferenceCount(), 1);
    }

    // Once the block is over, the next collection (a timer on the message thread) frees it.
    handover.collectRetired();
    EXPECT_EQ (handover.numRetiredForTesting(), 0);
    EXPECT_EQ (first->getReferenceCount(), 1);
}
