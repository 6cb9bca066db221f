#pragma once

#include <cstdint>

// A small, fast generator (SplitMix64) whose sequence depends only on its seed: integer
// arithmetic, so every machine draws the same numbers.
class SeededRandom
{
public:
    explicit SeededRandom (std::uint64_t seed) noexcept : state (seed) {}

    std::uint64_t nextBits() noexcept;

    // Uniform in [0, 1).
    double nextUnit() noexcept;

    // Uniform in [-1, 1).
    double nextBipolar() noexcept { return 2.0 * nextUnit() - 1.0; }

    // Uniform in [centre * (1 - spread), centre * (1 + spread)).
    double around (double centre, double spread) noexcept { return centre * (1.0 + spread * nextBipolar()); }

private:
    std::uint64_t state;
};
