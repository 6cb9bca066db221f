#include "SampleInterpolator.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr int phasesPerFrame = SampleInterpolator::phasesPerFrame;
    constexpr int lanes = SampleInterpolator::lanes;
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

    // One stretch's kernel: phase p holds the taps for a read position p / 64 of a frame past a
    // whole frame, tap t at frame (whole frame - taps / 2 + 1 + t).
    struct PolyphaseTable
    {
        SampleInterpolator::Table table;
        std::vector<float> rows;

        explicit PolyphaseTable (int step)
        {
            auto& t = table;
            t.stretch = std::pow (2.0, (double) step / SampleInterpolator::stepsPerOctave);
            t.taps = 2 * (int) std::ceil (SampleInterpolator::zeroCrossings * t.stretch);
            t.paddedTaps = (t.taps + lanes - 1) / lanes * lanes;

            // Each phase normalised, as floats, then laid out as weights and steps to the next.
            std::vector<float> phases ((size_t) (phasesPerFrame + 1) * (size_t) t.taps);
            for (int p = 0; p <= phasesPerFrame; ++p)
            {
                const double frac = (double) p / phasesPerFrame;
                float* phase = phases.data() + (size_t) p * (size_t) t.taps;
                double sum = 0.0;
                for (int k = 0; k < t.taps; ++k)
                    sum += prototype (((double) (k - t.taps / 2 + 1) - frac) / t.stretch);
                for (int k = 0; k < t.taps; ++k)
                    phase[k] = (float) (prototype (((double) (k - t.taps / 2 + 1) - frac) / t.stretch) / sum);
            }

            rows.assign ((size_t) phasesPerFrame * 2 * (size_t) t.paddedTaps, 0.0f);
            for (int p = 0; p < phasesPerFrame; ++p)
            {
                const float* below = phases.data() + (size_t) p * (size_t) t.taps;
                const float* above = below + t.taps;
                float* row = rows.data() + (size_t) p * 2 * (size_t) t.paddedTaps;
                for (int k = 0; k < t.taps; ++k)
                {
                    row[k] = below[k];
                    row[t.paddedTaps + k] = above[k] - below[k];
                }
            }
            t.rows = rows.data();
        }
    };

    struct Tables
    {
        std::vector<PolyphaseTable> byStretch;

        Tables()
        {
            byStretch.reserve (SampleInterpolator::numStretches); // the tables' rows stay where they are
            for (int step = 0; step < SampleInterpolator::numStretches; ++step)
                byStretch.emplace_back (step);
        }
    };

    // Made at start-up, never on the audio thread.
    const Tables tables;

    // Both channels' dot products with the phase's weights blended towards the next phase's, for
    // a kernel wholly inside the sample. Fixed groups of lanes, each summed on its own, so the
    // compiler can keep a group in one vector register without reordering any float sum.
    template <int numChannels>
    void readInside (const float* const (&channels)[2], const float* row, int paddedTaps, float blend,
                     float (&out)[2]) noexcept
    {
        const float* __restrict weights = row;
        const float* __restrict steps = row + paddedTaps;
        const float* __restrict x0 = channels[0];
        const float* __restrict x1 = channels[numChannels - 1];
        float sum0[lanes] {}, sum1[lanes] {};

        for (int t = 0; t < paddedTaps; t += lanes)
        {
            for (int j = 0; j < lanes; ++j)
            {
                const float w = weights[t + j] + blend * steps[t + j];
                sum0[j] += w * x0[t + j];
                if constexpr (numChannels == 2)
                    sum1[j] += w * x1[t + j];
            }
        }

        out[0] = (sum0[0] + sum0[1]) + (sum0[2] + sum0[3]);
        out[1] = numChannels == 2 ? (sum1[0] + sum1[1]) + (sum1[2] + sum1[3]) : out[0];
    }
}

void SampleInterpolator::setRatio (double ratio) noexcept
{
    for (const auto& candidate : tables.byStretch)
    {
        if (candidate.table.stretch >= ratio * (1.0 - 1.0e-9))
        {
            current = &candidate.table;
            return;
        }
    }
    current = &tables.byStretch.back().table;
}

int SampleInterpolator::readRun (const float* const (&source)[2], int frames, double position, double step,
                                 int count, float* left, float* right) const noexcept
{
    if (source[0] == source[1])
        return readRunOf<1> (source, frames, position, step, count, left, right);
    return readRunOf<2> (source, frames, position, step, count, left, right);
}

template <int numChannels>
int SampleInterpolator::readRunOf (const float* const (&source)[2], int frames, double position, double step,
                                   int count, float* left, float* right) const noexcept
{
    const auto& table = *current;
    const int paddedTaps = table.paddedTaps;
    const juce::int64 lastInside = (juce::int64) frames - paddedTaps; // the last first tap that reads no padding past the end

    int n = 0;
    for (; n < count && position < (double) frames; ++n, position += step)
    {
        const double whole = std::floor (position);
        const double phase = (position - whole) * phasesPerFrame;
        const int p = juce::jlimit (0, phasesPerFrame - 1, (int) phase);
        const float blend = (float) (phase - p);
        const float* row = table.rows + (size_t) p * 2 * (size_t) paddedTaps;
        const auto firstFrame = (juce::int64) whole - table.taps / 2 + 1;

        float out[2];
        if (firstFrame < 0 || firstFrame > lastInside)
        {
            readNearEnds<numChannels> (source, frames, firstFrame, row, blend, out);
        }
        else
        {
            const float* const from[2] = { source[0] + firstFrame, source[1] + firstFrame };
            readInside<numChannels> (from, row, paddedTaps, blend, out);
        }

        left[n] = out[0];
        right[n] = out[1];
    }

    return n;
}

template <int numChannels>
void SampleInterpolator::readNearEnds (const float* const (&source)[2], int frames, juce::int64 firstFrame,
                                       const float* row, float blend, float (&out)[2]) const noexcept
{
    // Taps outside the sample read silence: leave them out.
    const int taps = current->taps;
    const int skip = (int) juce::jlimit<juce::int64> (0, taps, -firstFrame);
    const int end = (int) juce::jlimit<juce::int64> (skip, taps, (juce::int64) frames - firstFrame);
    const float* weights = row + skip;
    const float* steps = weights + current->paddedTaps;

    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = source[c] + (firstFrame + skip);
        float sum[lanes] {};
        for (int t = 0; t < end - skip; ++t)
            sum[t % lanes] += (weights[t] + blend * steps[t]) * x[t];
        out[c] = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    }

    if (numChannels == 1)
        out[1] = out[0];
}
