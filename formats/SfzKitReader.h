#pragma once

#include "SfzFiles.h"
#include "kit/KitReadResult.h"

// SFZ drum kits, played as the format's players play them. Every key that has regions becomes a
// pad on that key, in key order. A key's regions become its layers: one per velocity range,
// holding the range's regions with their sequence steps (seq_length, seq_position), counted over
// every hit of the key; regions of a range outside any sequence (lorand/hirand alternatives among
// them) take turns, since a pad alternates rather than draws. The first region of a key sets the
// pad's level, pan, pitch, velocity curve, envelope, choke ending (off_mode), random gain and
// detune, one-shot switch, voices and output; the others keep their differences in level and
// pitch as per-sample gain and pitch, and each its own offset and end. Regions stopping each
// other's groups (off_by) share a choke group. The opcodes Kovalto does not play are named in one
// warning.
class SfzKitReader
{
public:
    static KitReadResult read (const juce::File& sfzFile);
    static KitReadResult read (const juce::File& sfzFile, const SfzFiles& files);

    // "c4" = 60, "c#4" / "db4" = 61, or a number 0..127; -1 when the text is neither.
    static int parseKey (const juce::String& text);
};
