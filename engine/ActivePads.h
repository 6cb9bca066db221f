#pragma once

class KovaltoProcessor;
class DrumPad;

// Growing and shrinking the kit by one pad from the window (message thread).
class ActivePads
{
public:
    static constexpr int minimum = 1;

    // Activates the pad after the last active one as a fresh pad: default settings, no sample,
    // and the lowest General MIDI drum note no active pad plays. False when all pads are active.
    static bool add (KovaltoProcessor& processor);

    // Takes the pad out of the kit: the pads after it move down by one, with their samples, and
    // the kit keeps at least one. False when nothing changed.
    static bool remove (KovaltoProcessor& processor, int padIndex);

    // Puts a copy of the pad (settings and samples, on the next free drum note) right after it;
    // the later pads move up by one. False when all pads are active.
    static bool duplicate (KovaltoProcessor& processor, int padIndex);

    // The lowest note of the General MIDI drum map (35..81) that no active pad plays, else the
    // lowest free note of all; 36 when every note is taken.
    static int nextFreeDrumNote (const KovaltoProcessor& processor);

private:
    static void resetToDefaults (DrumPad& pad, int padIndex, int midiNote);
};
