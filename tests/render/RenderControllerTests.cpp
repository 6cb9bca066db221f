/*
 * Sends controllers 120 and 123 from a MIDI file to two sounding pads, one one-shot and one held
 * by its note, and measures the level before and after. Both pads play the same constant sample,
 * so the level shows directly how many of them still sound.
 */
#include "RenderFixtures.h"

#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace renderfixtures;

// A MIDI file's all-sound-off and all-notes-off reach the pads as a host's would.
TEST (RenderControllers, AllSoundOffAndAllNotesOffInAMidiFile)
{
    constexpr double rate = 48000.0;
    const int controllerTick = ticksPerQuarter;          // 0.5 s at 120 BPM
    const auto controllerFrame = (juce::int64) (0.5 * rate);

    struct Case
    {
        const char* what;
        int controller;
        bool oneShotSounds; // a second after the controller (the held gate hit never does)
    };

    const Case cases[] = {
        { "all sound off silences both", 120, false },
        { "all notes off releases the held gate hit only", 123, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fixtures::TempFolder folder;
        KovaltoProcessor processor;
        // Three seconds, so the sample is still running when the level is measured 1.5 s into the
        // render.
        const auto long3s = fixtures::writeWav (folder.file ("long.wav"), fixtures::constant (1, 3 * (int) rate, 0.25f), rate, 32);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE (processor.pads[(size_t) i].loadSample (long3s, processor.formatManager));
            processor.pads[(size_t) i].outputBus = 0;
        }
        processor.pads[1].oneShot = false; // note 38: held until its note-off, long after

        // Track 1: both notes at tick 0, pad 38's note-off at tick 4800; track 2: the controller.
        juce::MidiMessageSequence notes, controllers;
        notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 0);
        notes.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 100), 0);
        // Tick 4800 is at 5 s, after the sample's end, so the note-off cannot be what silences the
        // pad.
        notes.addEvent (juce::MidiMessage::noteOff (10, 38), 4800);
        // Sent on channel 3 while the notes are on channel 10, so the controller has to act across
        // channels.
        controllers.addEvent (juce::MidiMessage::controllerEvent (3, c.controller, 0), controllerTick);
        auto midi = makeMidi ({}, { { 0, 120.0 } });
        midi.addTrack (notes);
        midi.addTrack (controllers);

        const auto events = MidiEventList::fromMidiFile (midi, rate);
        const auto audio = renderToMemory (processor, events, { rate, 256, 0.5, false });

        const auto levelAround = [&audio] (juce::int64 frame) { return audio.getMagnitude (0, (int) frame, 64); };
        // Measured 200 frames before the controller, while both pads sound.
        const float both = levelAround (controllerFrame - 200);
        ASSERT_GT (both, 0.1f);

        if (c.controller == 120)
        {
            // Covers a whole second, starting 240 frames after the controller, and allows no
            // residue at all.
            EXPECT_EQ (audio.getMagnitude (0, (int) controllerFrame + (int) (0.005 * rate), (int) rate), 0.0f) << "within 5 ms";
        }

        const float later = levelAround (controllerFrame + (juce::int64) rate);
        // Both pads contribute equally, so the one-shot pad alone leaves half the earlier level.
        EXPECT_NEAR (later, c.oneShotSounds ? 0.5f * both : 0.0f, 1.0e-4f);
    }
}
