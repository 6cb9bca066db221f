#pragma once

#include "DrumSynthesizer.h"

#include <juce_core/juce_core.h>

#include <array>

// What the factory kit holds: one folder of velocity layers per default pad, and the kit file
// that points the pads at them.
class FactoryKit
{
public:
    struct Pad
    {
        const char* folder;   // also the first word of each file name
        FactoryInstrument instrument;
        float volume;         // the kit's mix balance
        int chokeGroup;       // the hats cut each other off, as on a real hi-hat stand
    };

    struct Level
    {
        const char* word;     // the loader's level word
        double hardness;
    };

    static constexpr int variationsPerLevel = 3;
    static constexpr double sampleRate = DrumSynthesizer::sampleRate;
    static constexpr int bitsPerSample = 24;
    static constexpr std::uint64_t seed = 0x4b6f76616c746f01ull;

    // Index k is default pad k.
    static const std::array<Pad, 12>& pads();
    static const std::array<Level, 3>& levels();

    static juce::String kitFileName() { return "FactoryKit.drumkit"; }

    // e.g. "Kick_PP_1.wav"; variation counts from 1.
    static juce::String sampleFileName (const Pad& pad, const Level& level, int variation);

    // The seed of one file: distinct for every pad, level and variation.
    static std::uint64_t seedFor (int padIndex, int levelIndex, int variation);
};
