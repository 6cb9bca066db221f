#include "SampleInterpolator.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr int phasesPerFrame = 64;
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

    // The unstretched kernel at distance d frames from the read position.
    double prototype (double d)
    {
        const double n = SampleInterpolator::zeroCrossings;
        if (std::abs (d) >= n)
            return 0.0;
        const double x = juce::MathConstants<double>::pi * d;
        const double sinc = d == 0.0 ? 1.0 : std::sin (x) / x;
        return sinc * besselI0 (kaiserBeta * std::sqrt (1.0 - (d / n) * (d / n))) / besselI0 (kaiserBeta);
    }

    // One stretch's kernel for every phase: row p holds the taps for a read position p / 64 of a
    // frame past a whole frame, tap t at frame (whole frame - taps / 2 + 1 + t).
    struct PolyphaseTable
    {
        int taps = 0;
        double stretch = 1.0;
        std::vector<float> rows;

        explicit PolyphaseTable (int step)
        {
            stretch = std::pow (2.0, (double) step / SampleInterpolator::stepsPerOctave);
            taps = 2 * (int) std::ceil (SampleInterpolator::zeroCrossings * stretch);
            rows.resize ((size_t) (phasesPerFrame + 1) * (size_t) taps);

            for (int p = 0; p <= phasesPerFrame; ++p)
            {
                const double frac = (double) p / phasesPerFrame;
                float* row = rows.data() + (size_t) p * (size_t) taps;
                double sum = 0.0;
                for (int t = 0; t < taps; ++t)
                    sum += prototype (((double) (t - taps / 2 + 1) - frac) / stretch);
                for (int t = 0; t < taps; ++t)
                    row[t] = (float) (prototype (((double) (t - taps / 2 + 1) - frac) / stretch) / sum);
            }
        }
    };

    struct Tables
    {
        std::vector<PolyphaseTable> byStretch;

        Tables()
        {
            for (int step = 0; step < SampleInterpolator::numStretches; ++step)
                byStretch.emplace_back (step);
        }

        // The smallest stretch at least the ratio, so the cutoff never lies above the output's
        // Nyquist frequency; the largest one beyond.
        const PolyphaseTable& forRatio (double ratio) const noexcept
        {
            for (const auto& table : byStretch)
                if (table.stretch >= ratio * (1.0 - 1.0e-9))
                    return table;
            return byStretch.back();
        }
    };

    // Made at start-up, never on the audio thread.
    const Tables tables;
}

void SampleInterpolator::prepare (Kernel& kernel, double position, double ratio, int frames) noexcept
{
    const auto& table = tables.forRatio (ratio);
    const int taps = table.taps;

    const double whole = std::floor (position);
    const double phase = (position - whole) * phasesPerFrame;
    const int p = juce::jlimit (0, phasesPerFrame - 1, (int) phase);
    const float blend = (float) (phase - p);
    const float* below = table.rows.data() + (size_t) p * (size_t) taps;
    const float* above = below + taps;

    // Taps outside the sample read silence: leave them out.
    const auto firstFrame = (juce::int64) whole - taps / 2 + 1;
    const int skip = (int) juce::jlimit<juce::int64> (0, taps, -firstFrame);
    const int end = (int) juce::jlimit<juce::int64> (skip, taps, (juce::int64) frames - firstFrame);

    kernel.first = (int) (firstFrame + skip);
    kernel.count = end - skip;
    for (int t = 0; t < kernel.count; ++t)
        kernel.weights[t] = below[skip + t] + blend * (above[skip + t] - below[skip + t]);
}
