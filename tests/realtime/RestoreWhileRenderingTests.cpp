#include "RealtimeHarness.h"

#include <gtest/gtest.h>

#include <chrono>

// A host restoring states (and the user opening kits) on another thread while the audio thread
// renders and plays automation, and the window tells the host of changed settings: the new
// samples and settings arrive between blocks, the pads playing keep sounding from the samples
// they started with, and no block ever holds a NaN. Run under ThreadSanitizer as well as plainly.
TEST (RestoreWhileRendering, StatesAndKitsReplaceTheKitWhileTheAudioThreadPlaysIt)
{
    constexpr int maxBlock = 256;
    realtime::BusyKitFiles files;
    fixtures::TempFolder kits;

    // Two different kits, each as a host chunk and as a kit file.
    juce::MemoryBlock chunks[2];
    juce::File kitFiles[2];
    for (int k = 0; k < 2; ++k)
    {
        KovaltoProcessor source;
        realtime::setUpBusyKit (source, files, 48000.0, maxBlock);
        source.setNumPads (k == 0 ? KovaltoProcessor::maxPads : 20);
        for (int i = 0; i < source.getNumPads(); ++i)
        {
            source.loadSampleIntoPad (i, files.pick (i + k));
            source.pads[(size_t) i].reverbEnabled = (i + k) % 3 == 0;
            source.pads[(size_t) i].compressorEnabled = (i + k) % 4 == 0;
        }
        source.getStateInformation (chunks[k]);
        kitFiles[k] = kits.file ("kit" + juce::String (k) + ".drumkit");
        ASSERT_TRUE (source.saveKit (kitFiles[k]));
    }

    KovaltoProcessor processor;
    realtime::setUpBusyKit (processor, files, 48000.0, maxBlock);

    std::atomic<bool> keepGoing { true };
    std::atomic<int> restores { 0 };
    std::thread host ([&] {
        for (int n = 0; keepGoing.load(); ++n)
        {
            if (n % 3 == 2)
                processor.loadKit (kitFiles[n % 2]);
            else
                processor.setStateInformation (chunks[n % 2].getData(), (int) chunks[n % 2].getSize());
            restores.fetch_add (1);
        }
    });

    std::thread window ([&] {
        while (keepGoing.load())
            processor.hostParameters.notifyHostOfChanges();
    });

    int blocks = 0, soundingBlocks = 0;
    juce::AudioBuffer<float> buffer (14, maxBlock);
    juce::MidiBuffer midi;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);

    while (std::chrono::steady_clock::now() < end || restores.load() < 4)
    {
        realtime::fillBusyMidi (midi, blocks, maxBlock);
        realtime::changeHostParameters (processor, blocks);
        processor.processBlock (buffer, midi);
        ASSERT_TRUE (realtime::allFinite (buffer)) << "block " << blocks;
        soundingBlocks += buffer.getMagnitude (0, maxBlock) > 0.0f ? 1 : 0;
        ++blocks;
    }

    keepGoing = false;
    host.join();
    window.join();

    EXPECT_GE (restores.load(), 4);
    EXPECT_GT (soundingBlocks, 0);
}

// The editor's loading thread applying kits and pad samples (decoded on a pool of threads) while
// a host restores states and the audio thread plays: every load lands whole, and no block ever
// holds a NaN.
TEST (RestoreWhileRendering, KitsDecodedInParallelRaceHostRestoresWhileTheAudioThreadPlays)
{
    constexpr int maxBlock = 256;
    realtime::BusyKitFiles files;

    KovaltoProcessor source;
    realtime::setUpBusyKit (source, files, 48000.0, maxBlock);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    KitDescription kits[2] = { source.describeKit(), source.describeKit() };
    for (size_t i = 0; i < kits[1].pads.size(); ++i)
        kits[1].pads[i].sample.path = files.pick ((int) i + 1);

    KovaltoProcessor processor;
    realtime::setUpBusyKit (processor, files, 48000.0, maxBlock);

    std::atomic<bool> keepGoing { true };
    std::atomic<int> loads { 0 };
    std::thread editor ([&] {
        for (int n = 0; keepGoing.load(); ++n)
        {
            LoadProgress progress;
            if (n % 4 == 3)
                processor.loadSampleIntoPad (n % KovaltoProcessor::maxPads, files.pick (n), &progress);
            else
                processor.applyKit (kits[n % 2], KovaltoProcessor::FailedSamples::keepTheirPaths, &progress);
            loads.fetch_add (1);
        }
    });
    std::thread host ([&] {
        while (keepGoing.load())
        {
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        }
    });

    juce::AudioBuffer<float> buffer (14, maxBlock);
    juce::MidiBuffer midi;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);

    for (int blocks = 0; std::chrono::steady_clock::now() < end || loads.load() < 8; ++blocks)
    {
        realtime::fillBusyMidi (midi, blocks, maxBlock);
        processor.processBlock (buffer, midi);
        ASSERT_TRUE (realtime::allFinite (buffer)) << "block " << blocks;
    }

    keepGoing = false;
    editor.join();
    host.join();

    for (int i = 0; i < processor.getNumPads(); ++i)
        EXPECT_TRUE (processor.pads[(size_t) i].hasSample()) << "pad " << i;
}
