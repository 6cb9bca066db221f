#pragma once

#include <cstdint>
#include <vector>

// The twelve instruments of the factory kit, in the default kit's pad order.
enum class FactoryInstrument
{
    kick, snare, closedHat, openHat, lowTom, midTom, highTom, crash, ride, clap, cowbell, rim
};

// Synthesizes one raw drum hit (mono, unnormalized) at 48 kHz. `hardness` runs from soft (0) to
// hard (1) and shapes brightness, attack and pitch sweep the way a harder stroke does; `seed`
// picks the small random differences between round-robin variations.
class DrumSynthesizer
{
public:
    static constexpr double sampleRate = 48000.0;

    static std::vector<double> synthesize (FactoryInstrument instrument, double hardness, std::uint64_t seed);
};
