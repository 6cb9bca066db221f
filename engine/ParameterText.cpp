/*
 * Turns a setting's plain value into display text and typed text back into a value, with one
 * switch over the unit for each direction. Display rounds, so a value read back from its own text
 * can differ slightly from the original. Parsing lowercases the text, takes its first number and
 * then lets the unit's letters decide sign or scale.
 */
#include "ParameterText.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
    // -0.0 would show as "-0.0".
    juce::String withDecimals (float value, int decimals)
    {
        const float scale = std::pow (10.0f, (float) decimals);
        const float rounded = std::round (value * scale) / scale;
        // With one decimal, -0.04 scales to -0.4 and rounds to -0.0, which equals 0.0f and is
        // replaced by plain zero.
        return juce::String (rounded == 0.0f ? 0.0f : rounded, decimals);
    }

    juce::String signedWithDecimals (float value, int decimals)
    {
        // The sign is chosen from the rounded text, so 0.04 gives "0.0" and not "+0.0".
        const auto text = withDecimals (value, decimals);
        return text.startsWithChar ('-') || text.getFloatValue() == 0.0f ? text : "+" + text;
    }

    // The first number in the text ("L30" gives 30, "-6 dB" gives -6).
    float numberIn (const juce::String& text)
    {
        const auto start = text.indexOfAnyOf ("+-.0123456789");
        return start < 0 ? 0.0f : text.substring (start).getFloatValue();
    }
}

juce::String ParameterText::format (ValueUnit unit, float value)
{
    switch (unit)
    {
        case ValueUnit::gainDecibels:
            // The floor of -1000 dB replaces the library's default of -100 dB, so very small gains
            // still show their own level. A gain of 0.5 shows as "-6.0 dB".
            return value <= 0.0f ? juce::String ("-inf dB") : withDecimals (juce::Decibels::gainToDecibels (value, -1000.0f), 1) + " dB";

        case ValueUnit::decibels:
            return withDecimals (value, 1) + " dB";

        case ValueUnit::pan:
        {
            // Rounded before the side is chosen, so -0.004 shows as "C" and not "L0".
            const int percent = juce::roundToInt (value * 100.0f);
            return percent == 0 ? juce::String ("C") : (percent < 0 ? "L" : "R") + juce::String (std::abs (percent));
        }

        case ValueUnit::semitones:
            return signedWithDecimals (value, 1) + " st";

        case ValueUnit::hertz:
            return juce::String (juce::roundToInt (value)) + " Hz";

        case ValueUnit::seconds:
        {
            const float ms = value * 1000.0f;
            if (ms >= 1000.0f)
                return withDecimals (value, 2) + " s";
            // 0.0045 shows as "4.5 ms" and 0.012 as "12 ms".
            return (ms < 10.0f ? withDecimals (ms, 1) : juce::String (juce::roundToInt (ms))) + " ms";
        }

        case ValueUnit::percent:
            return juce::String (juce::roundToInt (value * 100.0f)) + " %";

        case ValueUnit::factor:
            return withDecimals (value, 2);

        case ValueUnit::onOff:
            return value >= 0.5f ? "On" : "Off";
    }

    // Reached only by a value that is none of the enumerators.
    return {};
}

float ParameterText::parse (ValueUnit unit, const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const float number = numberIn (t);

    switch (unit)
    {
        case ValueUnit::gainDecibels:
            // "-inf dB" has no digits to read, so the word itself stands for silence.
            return t.contains ("inf") ? 0.0f : juce::Decibels::decibelsToGain (number, -1000.0f);

        case ValueUnit::pan:
            // "L30" and "R30" as shown, or a signed percentage.
            if (t.startsWithChar ('c'))
                return 0.0f;
            // The letter sets the side and any typed sign is dropped: "L30" and "L-30" both give
            // -0.3.
            if (t.startsWithChar ('l'))
                return -std::abs (number) / 100.0f;
            if (t.startsWithChar ('r'))
                return std::abs (number) / 100.0f;
            return number / 100.0f;

        case ValueUnit::decibels:
        case ValueUnit::semitones:
        case ValueUnit::factor:
            return number;

        case ValueUnit::hertz:
            // "1.5 kHz" gives 1500.
            return t.contains ("k") ? number * 1000.0f : number;

        // "1.50 s" gives 1.5, while "250 ms" and a bare "250" both give 0.25.
        case ValueUnit::seconds:
            // As shown: milliseconds unless the text says seconds.
            return t.endsWith ("s") && ! t.endsWith ("ms") ? number : number / 1000.0f;

        case ValueUnit::percent:
            return number / 100.0f;

        case ValueUnit::onOff:
            return (t == "on" || t == "true" || t == "yes" || number >= 0.5f) ? 1.0f : 0.0f;
    }

    return number;
}
