#include "RealtimeHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace juce
{
    // JUCE's own one-step message dispatch (what its modal loops use); modal loops are off here.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // Runs `call` on a thread of its own, as a host runs each of its calls into a plug-in, while
    // this thread (the framework's message thread) keeps running its timers and messages.
    void onItsOwnThread (const std::function<void()>& call)
    {
        std::atomic<bool> done { false };
        std::thread thread ([&] {
            call();
            done = true;
        });

        while (! done.load())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

        thread.join();
    }

    void runMessagesFor (std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

// The threads a host such as Ardour brings: it makes the plug-in on one thread, restores its state
// on another, prepares it on a third, plays it on the audio thread (in blocks up to twice the size
// it announced, with all outputs or only the main pair) while restoring again elsewhere, and
// destroys it on yet another, all while the framework's message thread runs the plug-in's timers.
// Run under AddressSanitizer and ThreadSanitizer as well as plainly.
TEST (HostThreadModel, MakeRestorePreparePlayAndDestroyEachOnItsOwnThread)
{
    constexpr int announcedBlock = 256;
    realtime::BusyKitFiles files;

    // Two kits as host chunks, made and saved on this thread.
    juce::MemoryBlock chunks[2];
    for (int k = 0; k < 2; ++k)
    {
        KovaltoProcessor source;
        realtime::setUpBusyKit (source, files, 44100.0, announcedBlock);
        source.setNumPads (k == 0 ? KovaltoProcessor::maxPads : 24);
        source.multiOut = true;
        source.getStateInformation (chunks[k]);
    }

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        std::unique_ptr<KovaltoProcessor> processor;

        onItsOwnThread ([&] { processor = std::make_unique<KovaltoProcessor>(); });
        onItsOwnThread ([&] { processor->setStateInformation (chunks[round % 2].getData(), (int) chunks[round % 2].getSize()); });
        onItsOwnThread ([&] {
            processor->setRateAndBufferSizeDetails (48000.0, announcedBlock);
            processor->prepareToPlay (48000.0, announcedBlock);
        });

        std::atomic<bool> keepPlaying { true }, allFinite { true };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (14, 2 * announcedBlock);
            juce::MidiBuffer midi;
            const int sizes[] = { announcedBlock, 2 * announcedBlock, 1, announcedBlock - 1, announcedBlock + 7 };

            for (int n = 0; keepPlaying.load(); ++n)
            {
                const int size = sizes[n % 5];
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), n % 7 == 3 ? 2 : 14, size);
                realtime::fillBusyMidi (midi, n, size);
                realtime::changeHostParameters (*processor, n);
                processor->processBlock (block, midi);
                if (! realtime::allFinite (block))
                    allFinite = false;
                blocks = n + 1;
            }
        });

        onItsOwnThread ([&] { processor->setStateInformation (chunks[(round + 1) % 2].getData(), (int) chunks[(round + 1) % 2].getSize()); });
        runMessagesFor (std::chrono::milliseconds (300)); // the timers free what the restore replaced
        onItsOwnThread ([&] {
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
        });

        keepPlaying = false;
        audio.join();
        EXPECT_TRUE (allFinite.load());
        EXPECT_GT (blocks.load(), 0);

        // Torn down while the message thread may be about to run the plug-in's timer.
        onItsOwnThread ([&] {
            processor->releaseResources();
            processor.reset();
        });
        runMessagesFor (std::chrono::milliseconds (30));
    }
}
