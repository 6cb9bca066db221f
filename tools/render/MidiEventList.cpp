#include "MidiEventList.h"

#include "fileaccess/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MidiEventList MidiEventList::fromMidiFile (const juce::MidiFile& source, double sampleRate)
{
    juce::MidiFile file (source);
    file.convertTimestampTicksToSeconds(); // every track, against the tempo map of the whole file

    MidiEventList list;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (const auto* holder : *file.getTrack (t))
        {
            const auto& message = holder->message;
            if (message.isMetaEvent() || message.isSysEx())
                continue;

            const auto seconds = std::max (0.0, message.getTimeStamp());
            list.lastEventSeconds = std::max (list.lastEventSeconds, seconds);
            const auto sample = (juce::int64) std::llround (seconds * sampleRate);
            list.events.push_back ({ sample, message });

            if (message.isNoteOn())
                ++list.numNotes;
            if (message.isNoteOnOrOff())
                list.lastNoteSample = std::max (list.lastNoteSample, sample);
        }
    }

    std::stable_sort (list.events.begin(), list.events.end(), [] (const Event& a, const Event& b) {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        return a.message.isNoteOff (true) && ! b.message.isNoteOff (true);
    });

    return list;
}

juce::Result MidiEventList::load (const juce::File& file, double sampleRate, MidiEventList& result)
{
    if (! file.exists())
        return juce::Result::fail ("MIDI file not found: " + file.getFullPathName());

    // Read whole through the one door: a FIFO or a device named as the MIDI file would block
    // the render or feed it without end.
    const auto contents = RegularFile::readWhole (file, RegularFile::Kind::midiFile);
    if (! contents.succeeded())
        return juce::Result::fail ("cannot read MIDI file: " + contents.error);

    juce::MemoryInputStream stream (contents.bytes, false);
    juce::MidiFile midi;
    if (! midi.readFrom (stream, true))
        return juce::Result::fail ("not a readable MIDI file: " + file.getFullPathName());

    result = fromMidiFile (midi, sampleRate);
    return juce::Result::ok();
}

void MidiEventList::fillBlock (juce::MidiBuffer& block, juce::int64 blockStart, int numSamples, size_t& cursor) const
{
    const auto blockEnd = blockStart + numSamples;
    const bool appendAtTheEnd = block.isEmpty();

    while (cursor < events.size() && events[cursor].sample < blockEnd)
    {
        const auto& event = events[cursor];
        const auto offset = (juce::int32) std::max<juce::int64> (0, event.sample - blockStart);

        if (appendAtTheEnd)
            appendEvent (block, event.message, offset);
        else
            block.addEvent (event.message, offset);

        ++cursor;
    }
}

void MidiEventList::appendEvent (juce::MidiBuffer& block, const juce::MidiMessage& message, juce::int32 offset)
{
    // The framework's addEvent searches the buffer from its start for each event's place, so a
    // block's events cost the square of their number (100,000 notes on one tick took half a
    // minute). Ours come in time order and belong at the end: they are appended in the buffer's
    // layout (time, size, bytes), which the framework keeps as its public raw data.
    const auto size = (juce::uint16) message.getRawDataSize();
    juce::uint8 header[sizeof (juce::int32) + sizeof (juce::uint16)];
    std::memcpy (header, &offset, sizeof (offset));
    std::memcpy (header + sizeof (offset), &size, sizeof (size));

    block.data.addArray (static_cast<const juce::uint8*> (header), (int) sizeof (header));
    block.data.addArray (message.getRawData(), (int) size);
}
