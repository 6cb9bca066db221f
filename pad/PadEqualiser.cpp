/*
 * Runs a stereo block through the bands in order, each fed by the one before. Designs are
 * normalised when they are set; the filter memory is loaded into locals at the start of a block
 * and stored back at its end, so consecutive blocks join without a break.
 */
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
        // Dividing by a0 here lets process leave it out; an a0 of zero gives all-zero coefficients
        // instead of a division by zero.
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
    // Left and right side by side in one two-lane vector: the same coefficients, two signals.
    using Pair = float __attribute__ ((vector_size (8)));

    Pair s1[numBands], s2[numBands];
    for (int b = 0; b < numBands; ++b)
    {
        s1[b] = Pair { state[0][(size_t) b].s1, state[1][(size_t) b].s1 };
        s2[b] = Pair { state[0][(size_t) b].s2, state[1][(size_t) b].s2 };
    }
    const auto c = bands;

    for (int i = 0; i < numSamples; ++i)
    {
        Pair x = { left[i], right[i] };
        for (int b = 0; b < numBands; ++b)
        {
            const auto& k = c[(size_t) b];
            const Pair y = x * k.b0 + s1[b];
            // This needs the old s2, so it has to come before s2 is overwritten.
            s1[b] = x * k.b1 - y * k.a1 + s2[b];
            s2[b] = x * k.b2 - y * k.a2;
            x = y;
        }
        left[i] = x[0];
        right[i] = x[1];
    }

    // Tails must not linger in the denormal range between blocks.
    const auto flushed = [] (float v) { return std::abs (v) < std::numeric_limits<float>::min() ? 0.0f : v; };
    for (int b = 0; b < numBands; ++b)
        for (int ch = 0; ch < 2; ++ch)
            state[(size_t) ch][(size_t) b] = { flushed (s1[b][ch]), flushed (s2[b][ch]) };
}
