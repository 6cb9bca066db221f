#include "AllocationCounter.h"
#include "RealtimeHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Everything the audio thread meets in a busy session: 64 pads sounding overlapping hits, the
// oldest making room for the newest, retriggers and chokes, note-offs, panic controllers, SysEx
// and other MIDI, filters, pitch and pan moving, host automation changing parameters before
// every block, short, long and odd blocks, a mono host buffer, and samples being replaced and
// pitched copies of them made for the pitch of the moment on other threads all the while.
TEST (AudioThreadAllocations, NoneWhilePlayingABusyKitAndLoadingMeanwhile)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";

    constexpr int maxBlock = 1024;
    realtime::BusyKitFiles files;
    KovaltoProcessor processor;
    realtime::setUpBusyKit (processor, files, 44100.0, maxBlock);

    // Channel buffers for each block shape, made before counting.
    const int blockSizes[] = { 512, 1, 64, 1024, 300, 17, 128 };
    const int channelCounts[] = { 14, 2, 14, 1, 6, 14, 14 };
    juce::OwnedArray<juce::AudioBuffer<float>> buffers;
    for (int shape = 0; shape < 7; ++shape)
        buffers.add (new juce::AudioBuffer<float> (channelCounts[shape], blockSizes[shape]));
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    realtime::BackgroundLoader loader (processor, files);
    realtime::BackgroundCopyMaker copyMaker (processor);
    int mostHitsAtOnce = 0;

    for (int block = 0; block < 600; ++block)
    {
        auto& buffer = *buffers[block % 7];
        realtime::fillBusyMidi (midi, block, buffer.getNumSamples());
        realtime::moveKnobs (processor, block);

        const auto calls = countHeapCalls ([&] {
            realtime::changeHostParameters (processor, block);
            processor.processBlock (buffer, midi);
        });

        ASSERT_EQ (calls.allocations, 0) << "block " << block;
        ASSERT_EQ (calls.frees, 0) << "block " << block;

        for (const auto& pad : processor.pads)
            mostHitsAtOnce = std::max (mostHitsAtOnce, pad.numSoundingVoices());
    }

    EXPECT_GT (loader.loadsDone(), 0);
    EXPECT_GT (copyMaker.runsDone(), 0);
    EXPECT_EQ (mostHitsAtOnce, 3) << "pads played all their voices at once";
}

// Hosts may send longer blocks than the size they prepared with: still nothing allocated.
TEST (AudioThreadAllocations, NoneWhenTheHostSendsLongerBlocksThanItPrepared)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";

    realtime::BusyKitFiles files;
    KovaltoProcessor processor;
    realtime::setUpBusyKit (processor, files, 44100.0, 128);

    juce::AudioBuffer<float> buffer (14, 2048);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    for (int block = 0; block < 20; ++block)
    {
        realtime::fillBusyMidi (midi, block, buffer.getNumSamples());

        const auto calls = countHeapCalls ([&] { processor.processBlock (buffer, midi); });
        ASSERT_EQ (calls.allocations, 0) << "block " << block;
    }
}

// A host that changes its rate: samples are converted in prepareToPlay, and the blocks that
// follow play converted samples, pitched and unpitched, without allocating.
TEST (AudioThreadAllocations, NoneAfterTheHostChangesItsRate)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";

    constexpr int maxBlock = 512;
    realtime::BusyKitFiles files;
    KovaltoProcessor processor;
    realtime::setUpBusyKit (processor, files, 44100.0, maxBlock);

    juce::AudioBuffer<float> buffer (14, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    for (const double rate : { 48000.0, 96000.0, 44100.0, 22050.0 })
    {
        SCOPED_TRACE (rate);
        processor.releaseResources();
        processor.prepareToPlay (rate, maxBlock);

        int converted = 0;
        for (auto& pad : processor.pads)
            if (const auto sample = pad.getDisplaySample())
            {
                EXPECT_EQ (sample->sampleRate, rate);
                converted += sample->isConverted() ? 1 : 0;
            }
        EXPECT_GT (converted, 0) << "no sample needed converting";

        for (int block = 0; block < 150; ++block)
        {
            realtime::fillBusyMidi (midi, block, maxBlock);
            realtime::moveKnobs (processor, block);

            const auto calls = countHeapCalls ([&] { processor.processBlock (buffer, midi); });
            ASSERT_EQ (calls.allocations, 0) << "block " << block;
            ASSERT_EQ (calls.frees, 0) << "block " << block;
        }
    }
}

// Pitches that hold for a while and then move: hits play pitched copies, copies for the new
// pitch arrive while hits play the old ones, and hits whose pitch moves off their copy go on
// through the interpolator; the copies are made on another thread all the while.
TEST (AudioThreadAllocations, NoneWhileHitsPlayPitchedCopiesAndNewOnesArrive)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";

    constexpr int maxBlock = 256;
    realtime::BusyKitFiles files;
    KovaltoProcessor processor;
    realtime::setUpBusyKit (processor, files, 48000.0, maxBlock);
    juce::AudioBuffer<float> buffer (14, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    int hitsOnCopies = 0;
    {
        realtime::BackgroundCopyMaker copyMaker (processor);
        for (int block = 0; block < 1500; ++block)
        {
            for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
                processor.pads[(size_t) i].pitch = (float) ((i + block / 100) % 7) * 1.7f - 5.0f;
            processor.masterTune = block < 750 ? 0.0f : 0.5f;
            realtime::fillBusyMidi (midi, block, maxBlock);

            const auto calls = countHeapCalls ([&] { processor.processBlock (buffer, midi); });
            ASSERT_EQ (calls.allocations, 0) << "block " << block;
            ASSERT_EQ (calls.frees, 0) << "block " << block;
            ASSERT_TRUE (realtime::allFinite (buffer)) << "block " << block;

            for (const auto& pad : processor.pads)
                hitsOnCopies += pad.newestVoice().isActive() && pad.newestVoice().copyPlayed() != nullptr ? 1 : 0;
            std::this_thread::sleep_for (std::chrono::microseconds (200)); // a block's worth of the copy maker's time
        }
        EXPECT_GT (copyMaker.runsDone(), 0);
    }
    EXPECT_GT (hitsOnCopies, 0);
}
