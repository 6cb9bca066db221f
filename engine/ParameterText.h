#pragma once

#include <juce_core/juce_core.h>

// How a host shows a setting's value, and how it reads a value a user types in: numbers with
// their units ("-6.0 dB", "440 Hz", "12 ms", "L30" / "C" / "R30").
enum class ValueUnit
{
    gainDecibels, // a linear gain, shown in dB
    decibels,     // a level already in dB
    pan,          // -1 .. +1, shown as a left or right percentage
    semitones,
    hertz,
    seconds,      // shown in ms below one second
    percent,      // a 0 .. 1 level
    factor,       // a plain number such as a filter's Q
    onOff
};

namespace ParameterText
{
    juce::String format (ValueUnit unit, float value);

    // The value the text means, unclamped; text without a number gives 0 (the host's business).
    float parse (ValueUnit unit, const juce::String& text);
}
