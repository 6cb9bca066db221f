#include "RenderWarnings.h"

#include "engine/KovaltoProcessor.h"

#include <array>

juce::StringArray RenderWarnings::missingSamples (const KovaltoProcessor& processor)
{
    juce::StringArray lines;

    for (int i = 0; i < processor.getNumPads(); ++i)
    {
        const auto& pad = processor.pads[(size_t) i];
        if (! pad.sampleMissing.load())
            continue;

        const auto label = pad.getLabel();
        const auto path = pad.getSamplePath();
        lines.add ("pad " + juce::String (i + 1) + " (" + (label.name.isEmpty() ? juce::String ("unnamed") : label.name)
                   + "): sample could not be loaded"
                   + (path == juce::File() ? juce::String() : ": " + path.getFullPathName()));
    }

    return lines;
}

juce::StringArray RenderWarnings::notesWithoutPad (const KovaltoProcessor& processor, const MidiEventList& events)
{
    std::array<int, 128> unplayed {};

    for (const auto& event : events.getEvents())
        if (event.message.isNoteOn() && processor.findPadForNote (event.message.getNoteNumber(), processor.getNumPads()) < 0)
            ++unplayed[(size_t) event.message.getNoteNumber()];

    juce::StringArray lines;
    for (int note = 0; note < 128; ++note)
        if (const int count = unplayed[(size_t) note]; count > 0)
            lines.add ("note " + juce::String (note) + " reached no pad (" + juce::String (count)
                       + (count == 1 ? " time)" : " times)"));
    return lines;
}
