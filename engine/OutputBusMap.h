#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Where each output bus's pair sits in the buffer the host hands to processBlock. A host that
// switches a bus off leaves it out of the buffer, so every later bus moves down: the pair of bus
// b is found from the layout, not assumed to be channels 2b and 2b + 1.
class OutputBusMap
{
public:
    static constexpr int numBuses = 7;

    // Reads the processor's current layout (whenever it changes, with audio stopped).
    void update (const juce::AudioProcessor& processor) noexcept;

    // The first of the two channels a pad routed to `bus` plays into: its own bus's pair when
    // multiOut is on and the host has that bus on (and the buffer really holds it), else the
    // main pair at channel 0.
    int firstChannelFor (int bus, bool multiOut, int numChannels) const noexcept;

private:
    // -1 while the bus is off; relaxed atomics, as the audio thread reads what the host thread wrote.
    std::array<std::atomic<int>, numBuses> firstChannel {};
};
