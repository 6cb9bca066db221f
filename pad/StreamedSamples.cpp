/*
 * Replaces the long samples of a set with copies that hold only their beginning. The set passed in
 * is left as it is, because it may already be playing; the changes go into a copy that shares its
 * short samples.
 */
#include "StreamedSamples.h"

#include <cmath>
#include <map>

namespace
{
    bool streams (const LoadedSample& sample, double longerThanSeconds) noexcept
    {
        // The limit itself is still held whole: for 1 s at 48 kHz, 48000 frames stay and 48001 are
        // streamed.
        return ! sample.isStreamed() && sample.getNumFrames() > longerThanSeconds * sample.sampleRate;
    }
}

SampleSet::Ptr StreamedSamples::streamLongOnes (SampleSet::Ptr set, double longerThanSeconds)
{
    if (set == nullptr || longerThanSeconds <= 0.0)
        return set;

    bool any = false;
    for (auto* layer : set->layers)
        for (auto* sample : layer->samples)
            any = any || streams (*sample, longerThanSeconds);
    if (! any)
        return set;

    // The keys are plain addresses, which stay valid because `set` holds the originals throughout.
    std::map<const LoadedSample*, LoadedSample::Ptr> made; // a sample in several layers stays one
    SampleSet::Ptr streamed = set->copySharingSamples();
    for (auto* layer : streamed->layers)
        for (int i = 0; i < layer->samples.size(); ++i)
        {
            auto* sample = layer->samples.getUnchecked (i).get();
            if (! streams (*sample, longerThanSeconds))
                continue;

            auto& part = made[sample];
            if (part == nullptr)
                part = LoadedSample::streamedCopy (*sample, (int) std::ceil (heldSeconds * sample->sampleRate));
            // If no copy could be made, the layer keeps the whole sample and still plays.
            if (part != nullptr)
                layer->samples.set (i, part);
        }
    return streamed;
}
