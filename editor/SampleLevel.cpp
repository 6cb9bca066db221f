#include "SampleLevel.h"

#include <cmath>

namespace
{
    constexpr float silence = 1.0e-5f; // -100 dB
}

float SampleLevel::peakOf (const LoadedSample& sample)
{
    const auto& buffer = sample.buffer;
    const int start = juce::jlimit (0, buffer.getNumSamples(), (int) sample.playStart());
    const int end = juce::jlimit (start, buffer.getNumSamples(), sample.playEnd());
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

    const auto db = juce::roundToInt (juce::Decibels::gainToDecibels (peak));
    return (db > 0 ? "+" : "") + juce::String (db) + " dB";
}
