#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// A MIDI file's playable events (all tracks merged, meta events dropped) with their times turned
// into sample positions through the file's tempo map.
class MidiEventList
{
public:
    struct Event
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    static MidiEventList fromMidiFile (const juce::MidiFile& file, double sampleRate);

    // Reads and converts a file; the error names the file.
    static juce::Result load (const juce::File& file, double sampleRate, MidiEventList& result);

    // In time order; at the same sample, note-offs come before note-ons so a repeated note is not
    // released by its own predecessor's note-off.
    const std::vector<Event>& getEvents() const noexcept { return events; }

    int getNumNotes() const noexcept { return numNotes; }

    // When the last event of any kind is due, in seconds; 0 without events.
    double getLastEventSeconds() const noexcept { return lastEventSeconds; }

    // The sample of the last note-on or note-off, or -1 without notes.
    juce::int64 getLastNoteSample() const noexcept { return lastNoteSample; }

    // Adds the events in [blockStart, blockStart + numSamples) to `block` at their offsets,
    // starting the search at `cursor` and moving it past them. Linear in the events when `block`
    // starts empty.
    void fillBlock (juce::MidiBuffer& block, juce::int64 blockStart, int numSamples, size_t& cursor) const;

private:
    static void appendEvent (juce::MidiBuffer& block, const juce::MidiMessage& message, juce::int32 offset);

    std::vector<Event> events;
    int numNotes = 0;
    juce::int64 lastNoteSample = -1;
    double lastEventSeconds = 0.0;
};
