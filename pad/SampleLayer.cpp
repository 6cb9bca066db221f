/*
 * Picks the sample a trigger plays and works out two levels from its velocity, one along a
 * piecewise linear curve and one from crossfade ramps; only the pick changes the layer.
 */
#include "SampleLayer.h"

#include <cmath>

const LoadedSample* SampleLayer::nextRoundRobinSample() noexcept
{
    const int n = samples.size();

    if (n == 0)
        return nullptr;

    // The load and the store are separate steps, so only one thread may advance the counter.
    const int index = roundRobinIndex.load (std::memory_order_relaxed) % n;
    roundRobinIndex.store ((index + 1) % n, std::memory_order_relaxed);
    return samples.getUnchecked (index);
}

float SampleLayer::curveLevel (float velocity) const noexcept
{
    // The curve runs from an implied (0, 0) to an implied (1, 1), through points in ascending
    // velocity. With one point (0.5, 0.8), velocity 0.25 gives 0.4 and 0.75 gives 0.9.
    float lowVelocity = 0.0f, lowLevel = 0.0f;
    for (const auto& [pointVelocity, pointLevel] : velocityCurve)
    {
        if (velocity <= pointVelocity)
        {
            const float span = pointVelocity - lowVelocity;
            return span > 0.0f ? lowLevel + (pointLevel - lowLevel) * (velocity - lowVelocity) / span : pointLevel;
        }
        lowVelocity = pointVelocity;
        lowLevel = pointLevel;
    }

    const float span = 1.0f - lowVelocity;
    return span > 0.0f ? lowLevel + (1.0f - lowLevel) * (velocity - lowVelocity) / span : lowLevel;
}

float SampleLayer::crossfadeGain (float velocity) const noexcept
{
    // Equal power: the square roots of the linear ramps in and out.
    float gain = 1.0f;
    // Testing the ramp's edges first means the division runs only when its span is above zero.
    if (velocity < fadeInHigh)
        gain *= velocity <= fadeInLow ? 0.0f : std::sqrt ((velocity - fadeInLow) / (fadeInHigh - fadeInLow));
    if (velocity > fadeOutLow)
        gain *= velocity >= fadeOutHigh ? 0.0f : std::sqrt ((fadeOutHigh - velocity) / (fadeOutHigh - fadeOutLow));
    return gain;
}
