#pragma once

#include <juce_core/juce_core.h>

// MIDI notes written as numbers (0..127) or names: a letter A..G in either case, an optional
// '#' or 'b', and an octave, possibly negative. Conventions differ in where octave 0 lies, so the
// caller says which octave number note 0 falls in (-2 where C1 is 36, -1 where C4 is 60).
class NoteName
{
public:
    // The note, or -1 when the text is neither form or names a note outside 0..127.
    static int parse (const juce::String& text, int octaveOfNoteZero);
};
