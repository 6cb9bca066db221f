/*
 * Smooths each channel's rectified samples into an envelope, then multiplies the samples by a gain
 * computed from it. update() derives the coefficients that process() reads, after a change of
 * settings or rate. The envelopes carry over from one process() call to the next until reset().
 */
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
    // With the default floor of -100 dB, a threshold of -100 dB would become 0 and its inverse
    // infinite.
    threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    // Ratio 4 gives -0.75: an envelope 16 times the threshold gets gain 1/8, leaving it at twice
    // the threshold.
    gainExponent = 1.0f / ratio - 1.0f;

    // One-pole smoothing whose time constant is the given time in milliseconds.
    const double exponentPerMs = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    const auto coefficient = [exponentPerMs] (float ms) {
        // Near-zero times skip the division; coefficient 0 makes the envelope jump straight to the
        // input.
        return ms < 1.0e-3f ? 0.0f : (float) std::exp (exponentPerMs / ms);
    };
    attackCoefficient = coefficient (attackMs);
    releaseCoefficient = coefficient (releaseMs);
}

void PadCompressor::process (float* left, float* right, int numSamples) noexcept
{
    // Fixed stack arrays avoid allocation for any block length: 600 samples run as 256, 256 and
    // 88.
    constexpr int chunk = 256;
    float levels[2][chunk];
    float levelLeft = envelope[0], levelRight = envelope[1];

    const auto follow = [this] (float x, float level) noexcept {
        const float input = std::abs (x);
        // A coefficient nearer 1 keeps more of the old level: with 0.9, level 0 and input 1 give
        // 0.1.
        return input + (input > level ? attackCoefficient : releaseCoefficient) * (level - input);
    };

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        // The followers are recursions: both channels in one loop keep two in flight.
        for (int i = 0; i < n; ++i)
        {
            levelLeft = levels[0][i] = follow (l[i], levelLeft);
            levelRight = levels[1][i] = follow (r[i], levelRight);
        }

        applyGains (l, levels[0], n);
        applyGains (r, levels[1], n);
    }

    envelope[0] = levelLeft;
    envelope[1] = levelRight;
}

void PadCompressor::applyGains (float* data, const float* levels, int n) const noexcept
{
    // Both sides computed, one chosen: no branch, so the loop vectorises.
    for (int i = 0; i < n; ++i)
    {
        const float above = fastmath::powAboveOne (fastmath::greater (1.0f, levels[i] * thresholdInverse), gainExponent);
        data[i] *= levels[i] < threshold ? 1.0f : above;
    }
}
