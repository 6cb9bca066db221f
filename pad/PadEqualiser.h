#pragma once

#include <array>

// Three biquads in series per channel (transposed direct form II, as juce::dsp::IIR::Filter),
// both channels and all three bands advanced together on each frame: six recursions in flight
// at once instead of one after the other, which is what bounds a lone biquad's speed.
class PadEqualiser
{
public:
    static constexpr int numBands = 3;

    // A band's design as the framework's ArrayCoefficients make it: b0 b1 b2 a0 a1 a2.
    using Design = std::array<float, 6>;

    PadEqualiser();

    // Replaces the coefficients; the filters' state stays.
    void setDesigns (const std::array<Design, numBands>& designs) noexcept;
    void reset() noexcept;

    // Frames [0, numSamples) of both channels, in place.
    void process (float* left, float* right, int numSamples) noexcept;

private:
    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    struct State
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    std::array<Coefficients, numBands> bands;
    std::array<std::array<State, numBands>, 2> state;
};
