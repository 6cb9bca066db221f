/*
 * The layout is looked up once in update and cached per bus, so firstChannelFor needs just one
 * atomic load.
 */
#include "OutputBusMap.h"

void OutputBusMap::update (const juce::AudioProcessor& processor) noexcept
{
    const int busCount = processor.getBusCount (false);

    for (int bus = 0; bus < numBuses; ++bus)
    {
        const bool stereoOn = bus < busCount && processor.getChannelCountOfBus (false, bus) >= 2;
        firstChannel[(size_t) bus].store (stereoOn ? processor.getChannelIndexInProcessBlockBuffer (false, bus, 0) : -1,
                                          std::memory_order_relaxed);
    }
}

int OutputBusMap::firstChannelFor (int bus, bool multiOut, int numChannels) const noexcept
{
    if (! multiOut || bus <= 0 || bus >= numBuses)
        return 0;

    const int first = firstChannel[(size_t) bus].load (std::memory_order_relaxed);
    // With first at 4, a buffer of 6 channels passes (5 < 6), while one of 5 falls back to 0.
    return first > 0 && first + 1 < numChannels ? first : 0;
}
