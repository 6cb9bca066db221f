/*
 * Builds the warning lines a render prints before it starts. One pass goes over the pads to name
 * samples that did not load, the other over the MIDI events to count notes without a pad. Both
 * need the kit to be in the processor already.
 */
#include "RenderWarnings.h"

#include "engine/KovaltoProcessor.h"
#include "pad/LoadedSample.h"

#include <array>

namespace
{
    // The files of a source that do not decode; the source's own path when it names none that
    // way (a folder that is gone, or one whose files all fail).
    juce::Array<juce::File> unloadableFiles (const KitSampleSource& source, juce::AudioFormatManager& formats)
    {
        juce::Array<juce::File> files;

        // Decodes each file again, because the pad's flag says only that something is missing, not
        // which file. A file shared by several layers is listed once.
        for (const auto& layer : source.layers)
            for (const auto& sample : layer.samples)
                if (LoadedSample::decode (sample.path, formats) == nullptr)
                    files.addIfNotAlreadyThere (sample.path);

        if (files.isEmpty() && source.path != juce::File())
            files.add (source.path);

        return files;
    }
}

juce::StringArray RenderWarnings::missingSamples (KovaltoProcessor& processor)
{
    juce::StringArray lines;

    for (int i = 0; i < processor.getNumPads(); ++i)
    {
        const auto& pad = processor.pads[(size_t) i];
        if (! pad.sampleMissing.load())
            continue;

        const auto name = pad.getLabel().name;
        const auto prefix = "pad " + juce::String (i + 1) + " (" + (name.isEmpty() ? juce::String ("unnamed") : name) + "): ";
        const auto files = unloadableFiles (pad.getSampleSource(), processor.formatManager);

        // Reached when every listed file decodes now and the source has no path; the pad still
        // gets its line.
        if (files.isEmpty())
            lines.add (prefix + "a sample could not be loaded");
        for (const auto& file : files)
            lines.add (prefix + "sample could not be loaded: " + file.getFullPathName());
    }

    return lines;
}

juce::StringArray RenderWarnings::notesWithoutPad (const KovaltoProcessor& processor, const MidiEventList& events)
{
    // One counter per MIDI note number, 0 to 127, so lines come out in note order. Three unmatched
    // note-ons of 40 give "note 40 reached no pad (3 times)".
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
