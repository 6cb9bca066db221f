#pragma once

#include "LoadedSample.h"

#include <atomic>
#include <utility>
#include <vector>

// One velocity layer: the samples that answer a velocity range, played in turn (round robin).
class SampleLayer
{
public:
    SampleLayer (float low, float high) : velocityLow (low), velocityHigh (high) {}

    const float velocityLow = 0.0f;   // inclusive
    const float velocityHigh = 1.0f;  // inclusive
    int kitOrder = 0;                 // its place in the kit's own list of layers
    std::vector<std::pair<float, float>> velocityCurve; // see KitLayerDescription; set before publication

    // The curve's level at `velocity` (0..1); the layer must have a curve.
    float curveLevel (float velocity) const noexcept;

    // Velocity crossfades (see KitLayerDescription): the layer's gain at `velocity`.
    float fadeInLow = 0.0f, fadeInHigh = 0.0f, fadeOutLow = 1.0f, fadeOutHigh = 1.0f;
    float crossfadeGain (float velocity) const noexcept;
    juce::ReferenceCountedArray<LoadedSample> samples;

    bool contains (float velocity) const noexcept { return velocityLow <= velocity && velocity <= velocityHigh; }
    float centre() const noexcept { return (velocityLow + velocityHigh) * 0.5f; }

    // Audio thread: the sample the next trigger plays, advancing the round-robin counter.
    const LoadedSample* nextRoundRobinSample() noexcept;

    // The entry the next trigger will play (the counter lives on the audio thread).
    int getRoundRobinIndex() const noexcept { return roundRobinIndex.load (std::memory_order_relaxed); }

private:
    std::atomic<int> roundRobinIndex { 0 };
};
