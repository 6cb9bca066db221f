/*
 * Measures a sample's loudest playing level and turns that number into a drawing scale and a
 * label, which share one silence threshold, so an outline goes unscaled exactly when its label
 * says silent.
 */
#include "SampleLevel.h"

#include <cmath>

namespace
{
    constexpr float silence = 1.0e-5f; // -100 dB
}

float SampleLevel::peakOf (const LoadedSample& sample)
{
    // Start and end count the whole sample's frames; a streamed sample's buffer begins at heldFrom.
    const auto& buffer = sample.buffer;
    const auto firstHeld = sample.isStreamed() ? (std::int64_t) sample.heldFrom : 0;
    // Subtracting heldFrom turns whole-sample positions into buffer positions: with heldFrom 1000,
    // a start of 1500 reads from 500.
    const int start = (int) juce::jlimit ((std::int64_t) 0, (std::int64_t) buffer.getNumSamples(), (std::int64_t) sample.playStart() - firstHeld);
    const int end = (int) juce::jlimit ((std::int64_t) start, (std::int64_t) buffer.getNumSamples(), (std::int64_t) sample.playEnd() - firstHeld);
    return end > start ? buffer.getMagnitude (start, end - start) * sample.gain : 0.0f;
}

float SampleLevel::fillScale (float peak)
{
    return std::isfinite (peak) && peak > silence ? 1.0f / peak : 1.0f;
}

juce::String SampleLevel::text (float peak)
{
    if (! std::isfinite (peak) || peak <= silence)
        return "silent";

    // A peak of 0.5 gives "-6 dB" and 2.0 gives "+6 dB".
    const auto db = juce::roundToInt (juce::Decibels::gainToDecibels (peak));
    return (db > 0 ? "+" : "") + juce::String (db) + " dB";
}
