#include "PadEqualiser.h"

#include <cmath>
#include <limits>

PadEqualiser::PadEqualiser()
{
    reset();
}

void PadEqualiser::setDesigns (const std::array<Design, numBands>& designs) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto& d = designs[(size_t) b];
        const float a0Inverse = d[3] != 0.0f ? 1.0f / d[3] : 0.0f;
        bands[(size_t) b] = { d[0] * a0Inverse, d[1] * a0Inverse, d[2] * a0Inverse, d[4] * a0Inverse, d[5] * a0Inverse };
    }
}

void PadEqualiser::reset() noexcept
{
    for (auto& channel : state)
        channel.fill ({});
}

void PadEqualiser::process (float* left, float* right, int numSamples) noexcept
{
    const auto c = bands;
    auto l = state[0];
    auto r = state[1];

    const auto stage = [] (const Coefficients& k, State& s, float input) noexcept {
        const float output = input * k.b0 + s.s1;
        s.s1 = input * k.b1 - output * k.a1 + s.s2;
        s.s2 = input * k.b2 - output * k.a2;
        return output;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        float x = left[i], y = right[i];
        for (int b = 0; b < numBands; ++b)
        {
            x = stage (c[(size_t) b], l[(size_t) b], x);
            y = stage (c[(size_t) b], r[(size_t) b], y);
        }
        left[i] = x;
        right[i] = y;
    }

    // Tails must not linger in the denormal range between blocks.
    for (auto* channel : { &l, &r })
        for (auto& s : *channel)
            for (auto* v : { &s.s1, &s.s2 })
                if (std::abs (*v) < std::numeric_limits<float>::min())
                    *v = 0.0f;

    state[0] = l;
    state[1] = r;
}
