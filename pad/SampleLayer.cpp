/*
 * Plays a layer's samples in turn by wrapping an atomic counter: three samples give 0, 1, 2, 0.
 */
#include "SampleLayer.h"

const LoadedSample* SampleLayer::nextRoundRobinSample() noexcept
{
    const int n = samples.size();

    if (n == 0)
        return nullptr;

    const int index = roundRobinIndex.load (std::memory_order_relaxed) % n;
    roundRobinIndex.store ((index + 1) % n, std::memory_order_relaxed);
    return samples.getUnchecked (index);
}
