#pragma once

#include "SampleLayer.h"

// Everything a pad plays: its velocity layers, in ascending velocityLow order. Built completely by
// a loader, then handed to the audio thread and never changed again (only the round-robin
// counters move).
class SampleSet : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SampleSet>;

    juce::OwnedArray<SampleLayer> layers;

    // Unique per publication, so the audio thread can tell a new set from an old one even when
    // the allocator hands out a freed address again.
    std::uint64_t generation = 0;

    bool hasSample() const noexcept;

    enum class LayerChoice
    {
        // The first layer containing the velocity (the lower one on a shared boundary), else the
        // layer whose centre is nearest (the earlier one on a tie).
        lowestHolding,
        // The first layer in the kit's own order containing the velocity; in a gap the nearest
        // layer above, above every layer the highest.
        firstInKitOrder
    };

    // Null without layers.
    SampleLayer* chooseLayer (float velocity, LayerChoice choice = LayerChoice::lowestHolding) const noexcept;

    // The first sample of the first layer that holds one, or null.
    const LoadedSample* firstSample() const noexcept;

    // Compares addresses only, so it is safe to ask about a pointer whose sample was freed.
    bool holds (const LoadedSample* sample) const noexcept;

    void sortLayersByVelocity();

    // A new set of the same layers holding the same decoded samples, with its own playing state
    // (round robin, generation), for another pad to play.
    Ptr copySharingSamples() const;
};
