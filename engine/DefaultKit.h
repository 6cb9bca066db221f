#pragma once

#include <juce_core/juce_core.h>

#include <array>

// One row of the kit a new instance starts with.
struct DefaultKitEntry
{
    int midiNote;
    const char* name;
    juce::uint32 colour; // ARGB
    int outputBus;
};

// Pads 0 to 11 of a new instance, and the pad layout that folder imports map instruments onto.
const std::array<DefaultKitEntry, 12>& defaultKit();

// The names of the seven stereo output buses, bus 0 being the main pair.
const std::array<const char*, 7>& outputBusNames();
