/*
 * Solves the feedback loop for the high-pass output first, then derives band and low while
 * updating the two states. A cutoff change touches only g, so the states carry over.
 */
#include "StateVariableFilter.h"

#include "DeterministicMath.h"

#include <algorithm>

StateVariableFilter::StateVariableFilter (double cutoffHz, double q, double rate)
    : sampleRate (rate), damping (1.0 / q)
{
    setCutoff (cutoffHz);
}

void StateVariableFilter::setCutoff (double cutoffHz)
{
    // Keeps the tangent's argument at or below 0.45 pi, short of its pole at pi / 2.
    const double clamped = std::clamp (cutoffHz, 10.0, 0.45 * sampleRate);
    g = dmath::tan (dmath::pi * clamped / sampleRate);
}

StateVariableFilter::Outputs StateVariableFilter::process (double input) noexcept
{
    const double high = (input - (damping + g) * s1 - s2) / (1.0 + g * (damping + g));
    const double band = g * high + s1;
    s1 = g * high + band;
    const double low = g * band + s2;
    s2 = g * band + low;
    return { low, band, high };
}
