/*
 * Composes the groove bar by bar as note pairs on a grid of sixteenth steps. Every drum note goes
 * through addHit, which turns bar and step into ticks. addBeat leaves the last quarter of a
 * phrase's closing bar empty for addFill, so the two must agree on step 12. Once the notes are in,
 * build pairs them, closes the track and packs it behind the tempo track.
 */
#include "DemoGroove.h"

#include <cmath>

namespace
{
    constexpr int channel = 10;
    // 480 / 4 = 120 ticks a step, and 1920 a bar.
    constexpr int stepTicks = DemoGroove::ticksPerQuarter / 4; // sixteenth notes
    constexpr int stepsPerBar = 16;

    // The default kit's notes.
    constexpr int kick = 36, snare = 38, closedHat = 42, openHat = 46;
    constexpr int lowTom = 45, midTom = 48, highTom = 50, crash = 49;

    struct Hit
    {
        int step, note, velocity;
    };

    void addHit (juce::MidiMessageSequence& track, int bar, const Hit& hit, int lengthSteps = 1)
    {
        // Bar 1, step 8 starts at (16 + 8) * 120 = tick 2880.
        const double start = (double) ((bar * stepsPerBar + hit.step) * stepTicks);
        track.addEvent (juce::MidiMessage::noteOn (channel, hit.note, (juce::uint8) hit.velocity), start);
        // Ending one tick early keeps the note-off from meeting the next note-on of the same drum:
        // a one-step hit at 2880 ends at 2999.
        track.addEvent (juce::MidiMessage::noteOff (channel, hit.note), start + lengthSteps * stepTicks - 1);
    }

    void addBeat (juce::MidiMessageSequence& track, int bar, bool openHatAtTheEnd, bool fillFollows)
    {
        // Hats on every sixteenth, accented on the eighths; the open hat (choked by the next closed
        // one) on the "and" of four every other bar.
        constexpr int hatVelocities[4] = { 96, 52, 78, 48 };
        const int lastHatStep = fillFollows ? 12 : stepsPerBar;
        for (int step = 0; step < lastHatStep; ++step)
        {
            // The open hat lasts two steps, so step 15 gets no closed hat that would cut it short.
            if (openHatAtTheEnd && step == 14)
                addHit (track, bar, { step, openHat, 88 }, 2);
            else if (! (openHatAtTheEnd && step == 15))
                addHit (track, bar, { step, closedHat, hatVelocities[step % 4] });
        }

        for (const auto& hit : { Hit { 0, kick, 118 }, Hit { 8, kick, 110 }, Hit { 10, kick, 96 },
                                 Hit { 4, snare, 112 }, Hit { 7, snare, 34 }, Hit { 12, snare, 116 } })
            if (! fillFollows || hit.step < 12)
                addHit (track, bar, hit);

        // This quiet snare would otherwise land on the fill's last tom.
        if (! fillFollows)
            addHit (track, bar, { 15, snare, 30 });
    }

    void addFill (juce::MidiMessageSequence& track, int bar)
    {
        for (const auto& hit : { Hit { 12, highTom, 104 }, Hit { 13, highTom, 92 }, Hit { 14, midTom, 108 },
                                 Hit { 15, lowTom, 118 }, Hit { 12, kick, 100 } })
            addHit (track, bar, hit);
    }
}

juce::MidiFile DemoGroove::build (int bars)
{
    juce::MidiMessageSequence tempoTrack;
    // MIDI tempo is in microseconds per quarter note: 60000000 / 100 = 600000.
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / beatsPerMinute)), 0.0);
    tempoTrack.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    tempoTrack.addEvent (juce::MidiMessage::endOfTrack(), 0.0);

    juce::MidiMessageSequence drums;

    for (int bar = 0; bar < bars; ++bar)
    {
        // Bars 3, 7, 11 close a phrase with a fill; bars 1, 5, 9 get the open hat.
        const bool phraseEnd = bar % 4 == 3;
        if (bar % 4 == 0)
            addHit (drums, bar, { 0, crash, 112 }, 4);

        addBeat (drums, bar, bar % 2 == 1 && ! phraseEnd, phraseEnd);

        if (phraseEnd)
            addFill (drums, bar);
    }

    // The last downbeat: kick and crash, held for a bar while the cymbal rings.
    addHit (drums, bars, { 0, crash, 120 }, stepsPerBar);
    // Index bars is one past the loop, so eight bars give a file of nine.
    addHit (drums, bars, { 0, kick, 120 }, stepsPerBar);

    drums.updateMatchedPairs();
    // Added last, at the time of the final note-off, because nothing may follow the end-of-track
    // event.
    drums.addEvent (juce::MidiMessage::endOfTrack(), drums.getEndTime());

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (tempoTrack);
    file.addTrack (drums);
    return file;
}

int DemoGroove::barsForMinutes (double minutes)
{
    // Two minutes are 200 beats, or 50 bars; the closing bar added by build is not counted.
    const double beats = minutes * beatsPerMinute;
    return std::max (1, (int) std::lround (beats / 4.0));
}
