#include "RealtimeHarness.h"

#include "editor/KovaltoEditor.h"

#include <gtest/gtest.h>

#include <chrono>

// The window at work while the audio thread plays: samples and folders loaded from it decode on
// its worker thread, MIDI learn reads the notes the audio thread reports, pads come and go, and
// the window closes with a load still running. ThreadSanitizer watches all of it in its build.
TEST (EditorAtWork, LoadsLearnsAndResizesTheKitWhileTheAudioThreadPlays)
{
    constexpr int maxBlock = 256;
    realtime::BusyKitFiles files;
    KovaltoProcessor processor;
    realtime::setUpBusyKit (processor, files, 48000.0, maxBlock);
    processor.setNumPads (20);

    std::atomic<bool> keepGoing { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (14, maxBlock);
        juce::MidiBuffer midi;
        for (int n = 0; keepGoing.load(); ++n)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (n * 5) % 60, (juce::uint8) 100), n % maxBlock);
            processor.processBlock (buffer, midi);
            if (! realtime::allFinite (buffer))
                ADD_FAILURE() << "block " << n;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    int learned = 0;
    for (int round = 0; round < 3; ++round)
    {
        auto editor = std::make_unique<KovaltoEditor> (processor);

        for (int step = 0; step < 40; ++step)
        {
            const int pad = (round * 7 + step) % processor.getNumPads();
            editor->selectPad (pad);
            if (step % 3 == 0)
                editor->loadSampleChosen (files.pick (step));
            else if (step % 3 == 1)
                editor->padComponents[0]->filesDropped ({ files.pick (step).getFullPathName() }, 1, 1);

            if (step % 10 == 0)
                editor->padSettingsStrip.learnButton.setToggleState (true, juce::sendNotificationSync);
            if (step % 10 == 5 && ! editor->padSettingsStrip.isLearning())
                ++learned;

            if (step == 20)
                editor->addPad();
            if (step == 30)
                editor->removePad();

            editor->timerCallback();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        if (round < 2)
            editor->waitForLoads();
        // The last window closes with loads still queued or running.
    }

    keepGoing = false;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (learned, 0);
    EXPECT_EQ (processor.getNumPads(), 20);
}
