/*
 * Drives the processor with MIDI and with the requests an editor would make, then reads the
 * outcome mostly from the state of each pad's newest voice. A list of frame and message pairs
 * becomes one rendered block, and messages in separate calls fall into separate blocks. The
 * fixture's two predicates split playing pads into those still held and those already in their
 * release stage. Later tests compare MIDI or audio before and after rendering, and use a
 * compressor meter to tell how often a block was processed.
 */
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

#include <functional>
#include <set>

namespace
{
    using Events = std::vector<std::pair<int, juce::MidiMessage>>;

    // The cast selects the overload that takes a velocity from 0 to 127; a float would be read as
    // 0 to 1. Velocity 0 gives the note-on form of a note-off.
    juce::MidiMessage on (int note, int velocity = 100, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    juce::MidiMessage off (int note, int channel = 1)
    {
        return juce::MidiMessage::noteOff (channel, note);
    }

    // A processor whose 64 pads all hold a one-second sample, so a triggered pad keeps sounding
    // for the whole test and its voice state shows what the MIDI did.
    class Dispatch : public ::testing::Test
    {
    protected:
        static constexpr int blockSize = 256;

        // Runs before each test on a new processor. One second is 44100 frames, about 172 blocks
        // of 256, far more than a test renders without a retrigger. If a load fails, the assertion
        // ends the setup and the test body is skipped.
        void SetUp() override
        {
            const auto file = fixtures::writeWav (folder.file ("hit.wav"), fixtures::constant (1, 44100, 0.5f));
            for (auto& pad : processor.pads)
                ASSERT_TRUE (pad.loadSample (file, processor.formatManager));
            processor.prepareToPlay (44100.0, blockSize);
        }

        void play (const Events& events)
        {
            auto buffer = harness::midi (events);
            harness::renderBlock (processor, 14, blockSize, buffer);
        }

        // Sounding and releasing exclude each other, and both are false for a silent pad. Only the
        // newest voice counts, so an older voice of the same pad that is still fading goes
        // unnoticed.
        bool sounding (int pad) const
        {
            return processor.pads[(size_t) pad].playing && processor.pads[(size_t) pad].newestVoice().envelope.stage != EnvelopeStage::Release;
        }

        bool releasing (int pad) const
        {
            return processor.pads[(size_t) pad].playing && processor.pads[(size_t) pad].newestVoice().envelope.stage == EnvelopeStage::Release;
        }

        fixtures::TempFolder folder;
        KovaltoProcessor processor;
    };
}

TEST_F (Dispatch, NotesReachTheRightPads)
{
    struct Case
    {
        const char* what;
        // May be left empty, in which case the defaults set in the loop below stand.
        std::function<void (KovaltoProcessor&)> setup;
        Events before;               // played in an earlier block
        Events block;
        // A pad in neither set must be silent, so each case makes a statement about every pad.
        std::set<int> expectSounding;
        std::set<int> expectReleasing;
    };

    // Makes a setup that turns off one-shot mode for the given pads, since only then does a
    // note-off release them.
    auto nonOneShot = [] (std::initializer_list<int> pads) {
        // A copy: the list's array dies with the full expression that made it.
        return [indices = std::vector<int> (pads)] (KovaltoProcessor& p) { for (int i : indices) p.pads[(size_t) i].oneShot = false; };
    };

    // The cases rely on pads 0 to 4 listening to notes 36, 38, 42, 46 and 45, and on 12 pads being
    // in use. In the first choke case, notes 42 and 45 start pads 2 and 4; note 46 then starts pad
    // 3, which releases pad 2 from the same group but leaves pad 4 in the other one. Where two
    // pads share note 36, pad 5 is started directly, because the note itself reaches only pad 0.
    const Case cases[] = {
        { "a note no pad listens to", {}, {}, { { 0, on (60) } }, {}, {} },
        { "pads at numPads and above never play",
          [] (KovaltoProcessor& p) { p.pads[12].midiNote = 60; p.pads[63].midiNote = 61; },
          {}, { { 0, on (60) }, { 1, on (61) } }, {}, {} },
        { "the lower of two pads with one note plays",
          [] (KovaltoProcessor& p) { p.pads[5].midiNote = 36; },
          {}, { { 0, on (36) } }, { 0 }, {} },
        { "a note-off releases only the lower of two pads with one note",
          [] (KovaltoProcessor& p) { p.pads[5].midiNote = 36; p.pads[0].oneShot = false; p.pads[5].oneShot = false; p.pads[5].trigger (1.0f); },
          { { 0, on (36) } }, { { 10, off (36) } }, { 5 }, { 0 } },
        { "a note-on with velocity 0 is a note-off", nonOneShot ({ 1 }),
          { { 0, on (38) } }, { { 3, on (38, 0) } }, {}, { 1 } },
        { "a one-shot pad ignores note-offs in either form", {},
          { { 0, on (38) } }, { { 3, off (38) }, { 4, on (38, 0) } }, { 1 }, {} },
        { "a note-off for a silent pad changes nothing", nonOneShot ({ 1 }),
          {}, { { 3, off (38) } }, {}, {} },
        { "a choke group stops the others but not the pad that plays",
          [] (KovaltoProcessor& p) { p.pads[2].chokeGroup = 1; p.pads[3].chokeGroup = 1; p.pads[4].chokeGroup = 2; },
          { { 0, on (42) }, { 1, on (45) } }, { { 7, on (46) } }, { 3, 4 }, { 2 } },
        { "retriggering a pad of a choke group keeps it playing",
          [] (KovaltoProcessor& p) { p.pads[3].chokeGroup = 1; },
          { { 0, on (46) } }, { { 7, on (46) } }, { 3 }, {} },
        { "negative choke groups choke nothing",
          [] (KovaltoProcessor& p) { p.pads[2].chokeGroup = -3; p.pads[3].chokeGroup = -3; },
          { { 0, on (36) }, { 1, on (42) } }, { { 2, on (38) }, { 3, on (46) } }, { 0, 1, 2, 3 }, {} },
        { "notes on every channel play",
          {}, {}, { { 0, on (36, 100, 1) }, { 1, on (38, 100, 10) }, { 2, on (42, 100, 16) } }, { 0, 1, 2 }, {} },
        { "note-off on another channel than the note-on still releases", nonOneShot ({ 0 }),
          { { 0, on (36, 100, 3) } }, { { 0, off (36, 12) } }, {}, { 0 } },
        { "a note-on then a note-off in one block start and release the pad", nonOneShot ({ 1 }),
          {}, { { 10, on (38) }, { 20, off (38) } }, {}, { 1 } },
        { "a note-off then a note-on in one block leave the pad playing", nonOneShot ({ 1 }),
          { { 0, on (38) } }, { { 10, off (38) }, { 20, on (38) } }, { 1 }, {} },
        { "messages other than notes are ignored",
          {}, {}, { { 0, juce::MidiMessage::controllerEvent (1, 36, 100) }, { 1, juce::MidiMessage::pitchWheel (1, 100) },
                    { 2, juce::MidiMessage::aftertouchChange (1, 36, 100) }, { 3, juce::MidiMessage::programChange (1, 36) } }, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // All cases share one processor, so whatever a setup may change has to be put back here. A
        // case that touches another setting needs a matching line.
        for (auto& pad : processor.pads)
        {
            pad.reset();
            pad.chokeGroup = -1;
            pad.oneShot = true;
        }
        // Gives the pads beyond the 12 in use the same note as pad 0, so each case that plays 36
        // also shows that they stay silent.
        for (int i = 12; i < KovaltoProcessor::maxPads; ++i)
            processor.pads[(size_t) i].midiNote = 36;
        processor.pads[5].midiNote = 48;
        // Comes after the defaults so that a case can override them.
        if (c.setup)
            c.setup (processor);

        // An empty list still renders a block, so every case consists of two.
        play (c.before);
        play (c.block);

        for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
        {
            SCOPED_TRACE ("pad " + std::to_string (i));
            EXPECT_EQ (sounding (i), c.expectSounding.count (i) == 1);
            EXPECT_EQ (releasing (i), c.expectReleasing.count (i) == 1);
        }
    }
}

// One sample frame is used per output frame, so without a restart the position would reach 512
// after two blocks.
TEST_F (Dispatch, RetriggerRestartsTheSampleAtTheNoteFrame)
{
    play ({ { 0, on (36) } });
    play ({ { 100, on (36) } });
    // Restarted at frame 100 of the second block: 156 frames played since.
    EXPECT_DOUBLE_EQ (processor.pads[0].newestVoice().position, blockSize - 100);
}

TEST_F (Dispatch, VelocityIsTheMidiVelocityOver127)
{
    // 127 has to stay last, because the check after the loop reads the velocity left by the final
    // note.
    for (const int velocity : { 1, 64, 100, 127 })
    {
        SCOPED_TRACE (velocity);
        play ({ { 0, on (36, velocity) } });
        // Compared exactly, so the expected value is formed with the same float reciprocal;
        // dividing by 127 could differ in the last bit.
        EXPECT_EQ (processor.pads[0].newestVoice().velocity, (float) velocity * (1.0f / 127.0f));
    }
    EXPECT_EQ (processor.pads[0].newestVoice().velocity, 1.0f);
}

TEST_F (Dispatch, PassesEveryMidiEventThroughUnchanged)
{
    const juce::uint8 sysexData[] = { 0x7e, 0x7f, 0x06, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60 };
    // Two frames carry two events each, so a change in the order of simultaneous events would
    // show, and 255 is the last frame of the block.
    Events events {
        { 0, on (36) },
        { 0, juce::MidiMessage::controllerEvent (2, 7, 99) },
        { 17, juce::MidiMessage::createSysExMessage (sysexData, (int) sizeof (sysexData)) },
        { 100, off (36) },
        { 100, on (99, 5, 16) },
        { 200, juce::MidiMessage::pitchWheel (3, 12345) },
        { 255, juce::MidiMessage::midiClock() },
    };

    auto midi = harness::midi (events);
    // Copied first because rendering works on `midi` itself.
    const auto before = midi;
    harness::renderBlock (processor, 14, blockSize, midi);

    // The loop advances `expected` without testing for its end, so the counts must match before it
    // starts.
    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto expected = before.begin();
    for (const auto metadata : midi)
    {
        const auto want = *expected++;
        EXPECT_EQ (metadata.samplePosition, want.samplePosition);
        // Stops on a different length, since comparing the bytes would otherwise read past the
        // shorter message.
        ASSERT_EQ (metadata.numBytes, want.numBytes);
        EXPECT_EQ (std::memcmp (metadata.data, want.data, (size_t) want.numBytes), 0);
    }
}

TEST_F (Dispatch, EditorPressesReachTheVoiceAtTheStartOfTheNextBlock)
{
    auto& pad = processor.pads[1];
    pad.oneShot = false;
    // With an attack time the level would rise from 0, and the first frame might not be heard.
    pad.attack = 0.0f;

    pad.requestTrigger (1.0f);
    EXPECT_FALSE (pad.playing) << "only the audio thread starts the voice";

    juce::MidiBuffer none;
    const auto out = harness::renderBlock (processor, 14, blockSize, none);
    EXPECT_TRUE (sounding (1));
    EXPECT_EQ (harness::firstSoundingFrame (out, 0), 0); // the main pair, as multiOut is off

    pad.requestStop();
    // The stop is only queued at this point and takes effect when the next block is rendered.
    EXPECT_TRUE (sounding (1));
    play ({});
    EXPECT_TRUE (releasing (1));

    // A press and a release queued within one block both happen, in order: the release starts
    // from the attack's level 0, so the voice is over at once.
    pad.reset();
    pad.requestTrigger (0.5f);
    pad.requestStop();
    play ({});
    EXPECT_FALSE (pad.playing);
    // A pad that never started would also be silent, so the new velocity and the voice's sample
    // prove that the press was handled before the release.
    EXPECT_EQ (pad.newestVoice().velocity, 0.5f);
    EXPECT_NE (pad.newestVoice().sample, nullptr);
}

TEST_F (Dispatch, AFlurryOfEditorPressesNeitherBlocksNorBreaksTheQueue)
{
    auto& pad = processor.pads[0];
    // No block runs during the loop, so nothing empties the queue, and a request that waited for
    // room would hang here. How many presses are kept is left open; the pad only has to sound
    // afterwards.
    for (int i = 0; i < 1000; ++i)
        pad.requestTrigger ((float) (i % 100) / 100.0f);
    play ({});
    EXPECT_TRUE (sounding (0));

    // Later presses still get through.
    pad.reset();
    pad.requestTrigger (0.75f);
    play ({});
    EXPECT_TRUE (sounding (0));
    EXPECT_EQ (pad.newestVoice().velocity, 0.75f);
}

// Controllers, aftertouch, clock and the like change nothing here, so they must not cut the
// block into pieces: each piece costs a pass of every sounding pad's effect chain. The
// compressor's meter moves once per pass, so it shows how many there were.
TEST_F (Dispatch, EventsOtherThanNotesDoNotSplitTheBlock)
{
    using Filler = std::function<juce::MidiMessage (int)>;
    struct Case
    {
        const char* what;
        Filler event;
    };

    const juce::uint8 sysexData[] = { 0x7e, 0x7f, 0x06, 0x01 };
    // The index varies the data within legal ranges. Controllers stay at 1 to 119, clear of the
    // channel mode messages from 120 up, such as all notes off, and the bend reaches at most 255 *
    // 64 = 16320, below the limit of 16383.
    const Case cases[] = {
        { "controllers", [] (int i) { return juce::MidiMessage::controllerEvent (1 + i % 16, 1 + i % 119, i % 128); } },
        { "poly aftertouch", [] (int i) { return juce::MidiMessage::aftertouchChange (1, 36, i % 128); } },
        { "channel pressure", [] (int i) { return juce::MidiMessage::channelPressureChange (1, i % 128); } },
        { "pitch bend", [] (int i) { return juce::MidiMessage::pitchWheel (1, i * 64); } },
        { "clock", [] (int) { return juce::MidiMessage::midiClock(); } },
        { "program changes", [] (int i) { return juce::MidiMessage::programChange (1, i % 128); } },
        { "SysEx", [&sysexData] (int) { return juce::MidiMessage::createSysExMessage (sysexData, (int) sizeof (sysexData)); } },
    };

    auto& pad = processor.pads[0];
    pad.compressorEnabled = true;
    // The constant 0.5 sample lies at about -6 dB, far above this threshold, so the compressor has
    // plenty to reduce.
    pad.compressorThreshold = -40.0f;

    // Renders one block with a note at frame 0 and returns the audio of all channels with the
    // final meter reading. An empty filler gives the plain run the others are measured against.
    const auto playBlock = [&] (const Filler& filler) {
        for (auto& p : processor.pads)
            p.reset();
        // The meter moves on from its previous value, so every run has to start from the same one
        // to be comparable.
        pad.compressorGainReduction = 0.0f;

        auto midi = harness::midi ({ { 0, on (36) } });
        if (filler)
            for (int i = 0; i < 256; ++i)
                midi.addEvent (filler (i), i % blockSize);

        const auto out = harness::renderBlock (processor, 14, blockSize, midi);
        std::vector<float> samples;
        for (int c = 0; c < out.getNumChannels(); ++c)
            samples.insert (samples.end(), out.getReadPointer (c), out.getReadPointer (c) + blockSize);
        return std::make_pair (samples, pad.compressorGainReduction.load());
    };

    const auto plain = playBlock ({});
    // If the meter had not moved, equal readings further down would prove nothing.
    ASSERT_LT (plain.second, -1.0f) << "the meter moved";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto busy = playBlock (c.event);
        // Exact equality is intended: the same passes over the same input give identical samples.
        EXPECT_EQ (busy.first, plain.first);
        EXPECT_EQ (busy.second, plain.second) << "one pass of the chain, as without them";
    }
}
