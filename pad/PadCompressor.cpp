#include "PadCompressor.h"

#include "FastMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

PadCompressor::PadCompressor()
{
    update();
}

void PadCompressor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    update();
    reset();
}

void PadCompressor::reset() noexcept
{
    envelope[0] = envelope[1] = 0.0f;
}

void PadCompressor::setParameters (float newThresholdDb, float newRatio, float newAttackMs, float newReleaseMs) noexcept
{
    if (newThresholdDb == thresholdDb && newRatio == ratio && newAttackMs == attackMs && newReleaseMs == releaseMs)
        return;

    thresholdDb = newThresholdDb;
    ratio = newRatio;
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    update();
}

void PadCompressor::update() noexcept
{
    threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    gainExponent = 1.0f / ratio - 1.0f;

    // One-pole smoothing whose time constant is the given time in milliseconds.
    const double exponentPerMs = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    const auto coefficient = [exponentPerMs] (float ms) {
        return ms < 1.0e-3f ? 0.0f : (float) std::exp (exponentPerMs / ms);
    };
    attackCoefficient = coefficient (attackMs);
    releaseCoefficient = coefficient (releaseMs);
}

void PadCompressor::process (float* left, float* right, int numSamples) noexcept
{
    processChannel (left, numSamples, envelope[0]);
    processChannel (right, numSamples, envelope[1]);
}

void PadCompressor::processChannel (float* data, int numSamples, float& channelEnvelope) const noexcept
{
    constexpr int chunk = 256;
    float levels[chunk];
    float level = channelEnvelope;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* x = data + start;

        for (int i = 0; i < n; ++i)
        {
            const float input = std::abs (x[i]);
            const float coefficient = input > level ? attackCoefficient : releaseCoefficient;
            level = input + coefficient * (level - input);
            levels[i] = level;
        }

        // Both sides computed, one chosen: no branch, so the loop vectorises.
        for (int i = 0; i < n; ++i)
        {
            const float above = fastmath::powAboveOne (fastmath::greater (1.0f, levels[i] * thresholdInverse), gainExponent);
            x[i] *= levels[i] < threshold ? 1.0f : above;
        }
    }

    channelEnvelope = level;
}
