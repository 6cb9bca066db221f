/*
 * Picks the velocity layer that answers a hit, and copies a set so that another pad can play the
 * same audio. The default rule of chooseLayer relies on the ascending order that
 * sortLayersByVelocity makes; the other rule goes by kitOrder, which sorting leaves untouched.
 * Copies duplicate the layers but share the samples in them.
 */
#include "SampleSet.h"

#include <cmath>

bool SampleSet::hasSample() const noexcept
{
    for (auto* layer : layers)
        if (! layer->samples.isEmpty())
            return true;

    return false;
}

SampleLayer* SampleSet::chooseLayer (float velocity, LayerChoice choice) const noexcept
{
    if (choice == LayerChoice::firstInKitOrder)
    {
        // The array is in velocity order, so the kit's order has to be compared through kitOrder.
        // With layers 0.2-0.4 and 0.6-0.8, velocity 0.45 lies in neither and goes to the upper
        // one, as does 0.9, above both.
        SampleLayer *holding = nullptr, *above = nullptr, *highest = nullptr;
        for (auto* layer : layers)
        {
            if (layer->contains (velocity) && (holding == nullptr || layer->kitOrder < holding->kitOrder))
                holding = layer;
            if (layer->velocityLow > velocity && (above == nullptr || layer->velocityLow < above->velocityLow))
                above = layer;
            if (highest == nullptr || layer->velocityHigh > highest->velocityHigh)
                highest = layer;
        }
        return holding != nullptr ? holding : above != nullptr ? above : highest;
    }

    for (auto* layer : layers)
        if (layer->contains (velocity))
            return layer;

    SampleLayer* nearest = nullptr;
    // More than two values within 0 to 1 can differ by, so the first layer is taken at once.
    // Velocity 0.45 between those same layers goes to the lower one here: 0.15 from its centre
    // against 0.25.
    float bestDistance = 2.0f;

    for (auto* layer : layers)
    {
        const float distance = std::abs (layer->centre() - velocity);

        if (distance < bestDistance)
        {
            bestDistance = distance;
            nearest = layer;
        }
    }

    return nearest;
}

const LoadedSample* SampleSet::firstSample() const noexcept
{
    for (auto* layer : layers)
        if (! layer->samples.isEmpty())
            return layer->samples.getUnchecked (0);

    return nullptr;
}

bool SampleSet::holds (const LoadedSample* sample) const noexcept
{
    for (auto* layer : layers)
        for (auto* s : layer->samples)
            if (s == sample)
                return true;

    return false;
}

void SampleSet::sortLayersByVelocity()
{
    std::stable_sort (layers.begin(), layers.end(),
                      [] (const SampleLayer* a, const SampleLayer* b) { return a->velocityLow < b->velocityLow; });
}

SampleSet::Ptr SampleSet::copySharingSamples() const
{
    // The copy's generation stays 0, as publish expects of a set it has not seen.
    Ptr copy = new SampleSet();

    for (const auto* layer : layers)
    {
        auto* added = copy->layers.add (new SampleLayer (layer->velocityLow, layer->velocityHigh));
        added->samples = layer->samples;
        added->kitOrder = layer->kitOrder;
        added->velocityCurve = layer->velocityCurve;
        added->fadeInLow = layer->fadeInLow;
        added->fadeInHigh = layer->fadeInHigh;
        added->fadeOutLow = layer->fadeOutLow;
        added->fadeOutHigh = layer->fadeOutHigh;
    }

    return copy;
}
