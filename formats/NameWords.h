#pragma once

#include <juce_core/juce_core.h>

// The words of an instrument's or a sample file's name, as the drum-name rules (folder import's
// pad words, the General MIDI note of a kit's instrument) read it.
class NameWords
{
public:
    // Lower case, split at every character that is not a letter and where a lower-case letter is
    // followed by an upper-case one ("HiHat_Tight" is hi, hat, tight; "BD909" is bd).
    static juce::StringArray of (const juce::String& name);
};
