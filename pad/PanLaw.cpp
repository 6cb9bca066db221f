/*
 * Turns a pan into two channel gains, by straight lines or a quarter circle.
 */
#include "PanLaw.h"

#include <juce_core/juce_core.h>

#include <cmath>

std::pair<float, float> PanLaw::gains (float pan, int law) noexcept
{
    if (law == balance)
        return { 1.0f - juce::jlimit (0.0f, 1.0f, pan), 1.0f + juce::jlimit (-1.0f, 0.0f, pan) };

    // Pan 0 gives pi/4, so both gains are about 0.707.
    const float angle = (pan + 1.0f) * 0.5f * juce::MathConstants<float>::halfPi;
    return { std::cos (angle), std::sin (angle) };
}
