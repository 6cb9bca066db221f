/*
 * Holds the fixed tables the kit is built from, and derives each sample's file name and random
 * seed from a pad, a level and a variation. A row's position in its table feeds the seed, so
 * reordering rows changes the random differences in the samples.
 */
#include "FactoryKit.h"

const std::array<FactoryKit::Pad, 12>& FactoryKit::pads()
{
    static const std::array<Pad, 12> table { {
        { "Kick", FactoryInstrument::kick, 0.85f, -1 },
        { "Snare", FactoryInstrument::snare, 0.85f, -1 },
        { "ClosedHat", FactoryInstrument::closedHat, 0.7f, 1 },
        { "OpenHat", FactoryInstrument::openHat, 0.6f, 1 },
        { "LowTom", FactoryInstrument::lowTom, 0.5f, -1 },
        { "MidTom", FactoryInstrument::midTom, 0.5f, -1 },
        { "HiTom", FactoryInstrument::highTom, 0.5f, -1 },
        { "Crash", FactoryInstrument::crash, 0.5f, -1 },
        { "Ride", FactoryInstrument::ride, 0.5f, -1 },
        { "Clap", FactoryInstrument::clap, 0.6f, -1 },
        { "Cowbell", FactoryInstrument::cowbell, 0.4f, -1 },
        { "Rim", FactoryInstrument::rim, 0.55f, -1 },
    } };
    return table;
}

const std::array<FactoryKit::Level, 3>& FactoryKit::levels()
{
    static const std::array<Level, 3> table { { { "PP", 0.25 }, { "MP", 0.6 }, { "FF", 1.0 } } };
    return table;
}

juce::String FactoryKit::sampleFileName (const Pad& pad, const Level& level, int variation)
{
    return juce::String (pad.folder) + "_" + level.word + "_" + juce::String (variation) + ".wav";
}

std::uint64_t FactoryKit::seedFor (int padIndex, int levelIndex, int variation)
{
    // Each number has its own bits: pad 2, level 1, variation 3 give 0x20103 before the XOR with
    // the base seed. The fields stay apart while level and variation are below 256.
    return seed ^ ((std::uint64_t) padIndex << 16) ^ ((std::uint64_t) levelIndex << 8) ^ (std::uint64_t) variation;
}
