#include "SampleInterpolator.h"

#include <array>
#include <cmath>

namespace
{
    // The prototype kernel h(d) for d in [0, zeroCrossings], sampled at this many points per
    // frame, made once at start-up (never on the audio thread).
    constexpr int pointsPerFrame = 512;
    constexpr int tableSize = SampleInterpolator::zeroCrossings * pointsPerFrame + 2;
    constexpr double kaiserBeta = 9.0; // about -90 dB side lobes

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 50; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    struct Prototype
    {
        std::array<float, tableSize> table {};

        Prototype()
        {
            const double n = SampleInterpolator::zeroCrossings;
            for (int i = 0; i < tableSize; ++i)
            {
                const double d = (double) i / pointsPerFrame;
                if (d >= n)
                    continue;
                const double sinc = d == 0.0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * d) / (juce::MathConstants<double>::pi * d);
                const double w = besselI0 (kaiserBeta * std::sqrt (1.0 - (d / n) * (d / n))) / besselI0 (kaiserBeta);
                table[(size_t) i] = (float) (sinc * w);
            }
        }

        float at (float d) const noexcept // d >= 0, in prototype frames
        {
            const float scaled = d * (float) pointsPerFrame;
            const int i = (int) scaled;
            if (i >= tableSize - 1)
                return 0.0f;
            const float frac = scaled - (float) i;
            return table[(size_t) i] + frac * (table[(size_t) i + 1] - table[(size_t) i]);
        }
    };

    const Prototype prototype;
}

void SampleInterpolator::prepare (Kernel& kernel, double position, double ratio, int frames) noexcept
{
    const double stretch = juce::jlimit (1.0, (double) maxStretch, ratio);
    const double halfWidth = zeroCrossings * stretch;
    const auto base = (juce::int64) std::floor (position);
    const double frac = position - (double) base;

    // Taps within the kernel's reach on either side of the position.
    const int reach = (int) std::ceil (halfWidth);
    auto first = base - reach + 1;
    auto last = base + reach; // inclusive

    const auto scale = (float) (1.0 / stretch);
    float sum = 0.0f;

    // The full kernel is summed for the normalisation, also where it reaches past the sample.
    int count = 0;
    kernel.first = (int) juce::jlimit<juce::int64> (0, frames, first);
    for (auto k = first; k <= last; ++k)
    {
        const float w = prototype.at ((float) std::abs ((double) (k - base) - frac) * scale);
        sum += w;
        if (k >= 0 && k < frames)
            kernel.weights[count++] = w;
    }
    kernel.count = count;

    const float normalise = sum != 0.0f ? 1.0f / sum : 0.0f;
    for (int t = 0; t < count; ++t)
        kernel.weights[t] *= normalise;
}
