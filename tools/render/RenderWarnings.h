#pragma once

#include "MidiEventList.h"

class KovaltoProcessor;

// What a render can tell before it starts will not sound as the kit and the MIDI file ask.
class RenderWarnings
{
public:
    // One line per sample of an active pad that could not be loaded, naming it.
    static juce::StringArray missingSamples (KovaltoProcessor& processor);

    // One line per note number whose note-ons reach no active pad, with how many there are.
    static juce::StringArray notesWithoutPad (const KovaltoProcessor& processor, const MidiEventList& events);
};
