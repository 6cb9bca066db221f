/*
 * Turns note text into a MIDI number, trying plain digits first and then a letter, accidental and
 * octave.
 */
#include "NoteName.h"

int NoteName::parse (const juce::String& text, int octaveOfNoteZero)
{
    const auto t = text.trim();

    if (t.isEmpty())
        return -1;

    // The length test runs first, so a digit string too long for an int is never converted.
    if (t.containsOnly ("0123456789"))
        return t.length() <= 3 && t.getIntValue() <= 127 ? t.getIntValue() : -1;

    static const int semitoneOfLetter[] { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
    const auto letter = juce::CharacterFunctions::toUpperCase (t[0]);
    if (letter < 'A' || letter > 'G')
        return -1;

    int semitone = semitoneOfLetter[letter - 'A'];
    auto octave = t.substring (1);
    if (octave.startsWithChar ('#'))
        ++semitone, octave = octave.substring (1);
    else if (octave.startsWithChar ('b'))
        --semitone, octave = octave.substring (1);

    // Two digits reach past every octave that holds a MIDI note.
    const auto digits = octave.startsWithChar ('-') ? octave.substring (1) : octave;
    if (digits.isEmpty() || digits.length() > 2 || ! digits.containsOnly ("0123456789"))
        return -1;

    // With note zero in octave -2, "C1" gives (1 + 2) * 12 + 0 = 36, while "Cb-2" gives -1 and is
    // refused.
    const int note = (octave.getIntValue() - octaveOfNoteZero) * 12 + semitone;
    return note >= 0 && note <= 127 ? note : -1;
}
