#pragma once

#include <juce_core/juce_core.h>

// The General MIDI percussion map (notes 35 to 81): what kits without a note of their own are
// laid out on, so a GM drum part plays them as written.
class GeneralMidiDrums
{
public:
    // "Acoustic Snare" for 38; empty outside the map.
    static juce::String nameForNote (int note);

    // The note an instrument called `name` sits on ("Kick 1" 36, "Hihat Open" 46, "Floor Tom"
    // 41), or -1 when the name holds no drum word.
    static int noteForInstrumentName (const juce::String& name);

    // The auxiliary output (1 Kick … 6 Perc) a note's instrument belongs on.
    static int outputBusForNote (int note);

    // The tile colour of that instrument family, matching the default kit's.
    static juce::uint32 colourForNote (int note);
};
