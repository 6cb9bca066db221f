#include "RenderFixtures.h"

#include <gtest/gtest.h>

using namespace renderfixtures;

TEST (MidiEventList, MergesTracksAndPlacesEventsThroughTheTempoMap)
{
    // 120 BPM for the first two bars, then 90 BPM; notes on two tracks.
    const auto midi = makeMidi ({ { 1, 0, 36 }, { 2, 240, 38 }, { 1, 1920, 42 }, { 2, 2400, 46 } },
                                { { 0, 120.0 }, { 1920, 90.0 } });
    const double rate = 44100.0;
    const auto list = MidiEventList::fromMidiFile (midi, rate);

    auto secondsAt = [] (int tick) {
        return tick <= 1920 ? tick / 480.0 * 0.5 : 1920 / 480.0 * 0.5 + (tick - 1920) / 480.0 * (60.0 / 90.0);
    };

    std::vector<std::pair<juce::int64, int>> noteOns;
    for (const auto& event : list.getEvents())
    {
        EXPECT_FALSE (event.message.isMetaEvent());
        if (event.message.isNoteOn())
            noteOns.emplace_back (event.sample, event.message.getNoteNumber());
    }

    const std::vector<std::pair<juce::int64, int>> expected {
        { std::llround (secondsAt (0) * rate), 36 },
        { std::llround (secondsAt (240) * rate), 38 },
        { std::llround (secondsAt (1920) * rate), 42 },
        { std::llround (secondsAt (2400) * rate), 46 },
    };
    EXPECT_EQ (noteOns, expected);
    EXPECT_EQ (list.getNumNotes(), 4);
    EXPECT_EQ (list.getLastNoteSample(), std::llround (secondsAt (2460) * rate)); // the last note-off
}

TEST (MidiEventList, PutsNoteOffsBeforeNoteOnsAtTheSameFrame)
{
    // The first note's off lands exactly where the repeat starts: the repeat must not be released.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 480);
    track.addEvent (juce::MidiMessage::noteOff (1, 40), 480);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);

    const auto list = MidiEventList::fromMidiFile (midi, 48000.0);
    ASSERT_EQ (list.getEvents().size(), 3u);
    EXPECT_TRUE (list.getEvents()[1].message.isNoteOff());
    EXPECT_TRUE (list.getEvents()[2].message.isNoteOn());
    EXPECT_EQ (list.getEvents()[1].sample, list.getEvents()[2].sample);
}

TEST (MidiEventList, HandsEachBlockItsEventsAtTheirOffsets)
{
    // At 120 BPM and 48 kHz a tick is 50 frames: note-ons at frames 0 and 50, the first note-off
    // at frame 3000.
    const auto midi = makeMidi ({ { 1, 0, 36 }, { 1, 1, 38 } }, { { 0, 120.0 } });
    const auto list = MidiEventList::fromMidiFile (midi, 48000.0);
    ASSERT_EQ (list.getEvents()[2].sample, 3000);

    juce::MidiBuffer block;
    size_t cursor = 0;
    list.fillBlock (block, 0, 3000, cursor); // the note-off's frame is the next block's
    ASSERT_EQ (block.getNumEvents(), 2);
    EXPECT_EQ ((*std::next (block.begin())).samplePosition, 50);

    block.clear();
    list.fillBlock (block, 2990, 20, cursor);
    ASSERT_EQ (block.getNumEvents(), 1);
    EXPECT_EQ ((*block.begin()).samplePosition, 10);
    EXPECT_TRUE ((*block.begin()).getMessage().isNoteOff());
}

TEST (MidiEventList, HandsOverAHundredThousandNotesOnOneTickInTheirOrder)
{
    std::vector<Note> notes;
    for (int i = 0; i < 100000; ++i)
        notes.push_back ({ 1, 0, 36 + i % 12, 1 + i % 127 });
    const auto list = MidiEventList::fromMidiFile (makeMidi (notes, { { 0, 120.0 } }), 48000.0);

    // Every note-on on the tick, in the file's order, then their note-offs (60 ticks later).
    juce::MidiBuffer block;
    size_t cursor = 0;
    list.fillBlock (block, 0, 3000, cursor);
    ASSERT_EQ (block.getNumEvents(), 100000);

    int index = 0;
    for (const auto metadata : block)
    {
        const auto message = metadata.getMessage();
        ASSERT_EQ (metadata.samplePosition, 0);
        ASSERT_TRUE (message.isNoteOn());
        ASSERT_EQ (message.getNoteNumber(), 36 + index % 12) << index;
        ASSERT_EQ (message.getVelocity(), 1 + index % 127) << index;
        ++index;
    }

    block.clear();
    list.fillBlock (block, 3000, 512, cursor);
    EXPECT_EQ (block.getNumEvents(), 100000);
    EXPECT_EQ (cursor, list.getEvents().size());

    // A block that already holds events takes the new ones in time order among them.
    juce::MidiBuffer mixed;
    mixed.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 100);
    cursor = 0;
    const auto two = MidiEventList::fromMidiFile (makeMidi ({ { 1, 0, 36 }, { 1, 4, 38 } }, { { 0, 120.0 } }), 48000.0);
    two.fillBlock (mixed, 0, 512, cursor);
    std::vector<int> positions;
    for (const auto metadata : mixed)
        positions.push_back (metadata.samplePosition);
    EXPECT_EQ (positions, (std::vector<int> { 0, 100, 200 }));
}
