#include "SampleInterpolator.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    constexpr int phasesPerFrame = SampleInterpolator::phasesPerFrame;
    constexpr int tapGroup = SampleInterpolator::tapGroup;

    // A windowed sinc's shape: its zero crossings either side, its cutoff (of the Nyquist
    // frequency it is made for) and its Kaiser window's beta (6.5: about -68 dB side lobes).
    struct KernelShape
    {
        int zeroCrossings;
        double cutoff, kaiserBeta;
    };
    constexpr KernelShape stretchedShape { SampleInterpolator::zeroCrossings, SampleInterpolator::cutoff, 6.5 };
    constexpr KernelShape pitchDownShape { SampleInterpolator::pitchDownZeroCrossings, SampleInterpolator::pitchDownCutoff, 7.0 };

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
    double prototype (double d, const KernelShape& shape)
    {
        const double n = shape.zeroCrossings;
        if (std::abs (d) >= n)
            return 0.0;
        const double x = juce::MathConstants<double>::pi * d * shape.cutoff;
        const double sinc = d == 0.0 ? 1.0 : std::sin (x) / x;
        return sinc * besselI0 (shape.kaiserBeta * std::sqrt (1.0 - (d / n) * (d / n))) / besselI0 (shape.kaiserBeta);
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
            const auto& shape = step == 0 ? pitchDownShape : stretchedShape;
            t.stretch = std::pow (2.0, (double) step / SampleInterpolator::stepsPerOctave);
            t.taps = 2 * (int) std::ceil (shape.zeroCrossings * t.stretch);
            t.paddedTaps = (t.taps + tapGroup - 1) / tapGroup * tapGroup;

            // Each phase normalised, as floats, then laid out as weights and steps to the next.
            std::vector<float> phases ((size_t) (phasesPerFrame + 1) * (size_t) t.taps);
            for (int p = 0; p <= phasesPerFrame; ++p)
            {
                const double frac = (double) p / phasesPerFrame;
                float* phase = phases.data() + (size_t) p * (size_t) t.taps;
                double sum = 0.0;
                for (int k = 0; k < t.taps; ++k)
                    sum += prototype (((double) (k - t.taps / 2 + 1) - frac) / t.stretch, shape);
                for (int k = 0; k < t.taps; ++k)
                    phase[k] = (float) (prototype (((double) (k - t.taps / 2 + 1) - frac) / t.stretch, shape) / sum);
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
            byStretch.reserve (SampleInterpolator::numStretches); // the rows stay where they are
            for (int step = 0; step < SampleInterpolator::numStretches; ++step)
                byStretch.emplace_back (step);
        }
    };

    // Made at start-up, never on the audio thread.
    const Tables tables;

    //==============================================================================
    // Vectors of floats in the compiler's own vector types: the same source becomes SSE, AVX or
    // NEON arithmetic, and a lane never mixes with another until the final sum.
    typedef float Float4 __attribute__ ((vector_size (16)));
    typedef float Float8 __attribute__ ((vector_size (32)));

    template <typename Vector>
    [[gnu::always_inline]] inline void load (Vector& v, const float* from) noexcept
    {
        std::memcpy (&v, from, sizeof v); // unaligned: a kernel starts at any frame
    }

    // The two channels' sums at once, pairwise so the additions do not wait on each other.
    [[gnu::always_inline]] inline void storeSums (const Float4& l, const Float4& r, float* left, float* right) noexcept
    {
        const Float4 halves = __builtin_shufflevector (l, r, 0, 1, 4, 5) + __builtin_shufflevector (l, r, 2, 3, 6, 7);
        const Float4 sums = __builtin_shufflevector (halves, halves, 0, 2, 0, 2) + __builtin_shufflevector (halves, halves, 1, 3, 1, 3);
        *left = sums[0];
        *right = sums[1];
    }

    [[gnu::always_inline]] inline void storeSums (const Float8& l, const Float8& r, float* left, float* right) noexcept
    {
        storeSums (__builtin_shufflevector (l, l, 0, 1, 2, 3) + __builtin_shufflevector (l, l, 4, 5, 6, 7),
                   __builtin_shufflevector (r, r, 0, 1, 2, 3) + __builtin_shufflevector (r, r, 4, 5, 6, 7), left, right);
    }

    struct Phase
    {
        juce::int64 firstFrame; // of the kernel
        const float* row;
        float blend; // towards the next phase
    };

    // The kernel's place and phase for a read at `position`, never negative. Scaling by 64 is
    // exact: the whole 64ths give the frame and the phase, what is left the blend.
    [[gnu::always_inline]] inline Phase phaseAt (const float* rows, int rowLength, int firstTap, double position) noexcept
    {
        constexpr int phaseBits = 6;
        static_assert (phasesPerFrame == 1 << phaseBits, "phases are picked by bits");

        const double scaled = position * phasesPerFrame;
        const auto sixtyFourths = (juce::int64) scaled;
        const auto p = (size_t) (sixtyFourths & (phasesPerFrame - 1));
        return { (sixtyFourths >> phaseBits) + firstTap, rows + p * (size_t) rowLength,
                 (float) (scaled - (double) sixtyFourths) };
    }

    // The frame whose kernel starts at `x0`/`x1`, wholly inside the sample: a tapGroup of taps at
    // a time, in vectors as wide as `Vector`.
    template <typename Vector, int numChannels>
    [[gnu::always_inline]] inline void readInside (const float* x0, const float* x1, const Phase& phase,
                                                   int paddedTaps, float* left, float* right) noexcept
    {
        constexpr int width = (int) (sizeof (Vector) / sizeof (float));
        constexpr size_t perGroup = tapGroup / width;
        const float* weights = phase.row;
        const float* steps = phase.row + paddedTaps;
        const Vector blend = Vector {} + phase.blend;
        Vector sum0[perGroup] {}, sum1[perGroup] {};

        for (int t = 0; t < paddedTaps; t += tapGroup)
        {
            for (size_t v = 0; v < perGroup; ++v)
            {
                const int at = t + (int) v * width;
                Vector w, step, x;
                load (w, weights + at);
                load (step, steps + at);
                w += blend * step;
                load (x, x0 + at);
                sum0[v] += w * x;
                if constexpr (numChannels == 2)
                {
                    load (x, x1 + at);
                    sum1[v] += w * x;
                }
            }
        }

        for (size_t v = 1; v < perGroup; ++v)
        {
            sum0[0] += sum0[v];
            sum1[0] += sum1[v];
        }
        storeSums (sum0[0], sum1[0], left, right);
        if constexpr (numChannels == 1)
            *right = *left;
    }

    // A frame whose kernel reaches past either end of the sample: taps outside it read silence,
    // so they are left out.
    template <int numChannels>
    void readNearEnds (const SampleInterpolator::Table& table, const float* const (&source)[2], int frames,
                       const Phase& phase, float* left, float* right) noexcept
    {
        const int skip = (int) juce::jlimit<juce::int64> (0, table.taps, -phase.firstFrame);
        const int end = (int) juce::jlimit<juce::int64> (skip, table.taps, (juce::int64) frames - phase.firstFrame);
        const float* weights = phase.row + skip;
        const float* steps = weights + table.paddedTaps;
        float* const out[2] = { left, right };

        for (int c = 0; c < numChannels; ++c)
        {
            const float* x = source[c] + (phase.firstFrame + skip);
            float sum = 0.0f;
            for (int t = 0; t < end - skip; ++t)
                sum += (weights[t] + phase.blend * steps[t]) * x[t];
            *out[c] = sum;
        }

        if (numChannels == 1)
            *right = *left;
    }

    template <typename Vector, int numChannels>
    [[gnu::always_inline]] inline int readRunWith (const SampleInterpolator::Table& table, const float* const (&source)[2],
                                                   int frames, double& position, double step, int count,
                                                   float* left, float* right) noexcept
    {
        // Read once: the stores below might otherwise be taken to change them.
        const juce::int64 lastInside = (juce::int64) frames - table.paddedTaps; // the last start that reads no padding past the end
        const float* rows = table.rows;
        const int rowLength = 2 * table.paddedTaps, firstTap = 1 - table.taps / 2;
        const double end = (double) frames;

        double at = position;
        int n = 0;
        for (; n < count && at < end; ++n, at += step)
        {
            const auto phase = phaseAt (rows, rowLength, firstTap, at);
            if (phase.firstFrame < 0 || phase.firstFrame > lastInside)
                readNearEnds<numChannels> (table, source, frames, phase, left + n, right + n);
            else
                readInside<Vector, numChannels> (source[0] + phase.firstFrame, source[1] + phase.firstFrame, phase,
                                                 rowLength / 2, left + n, right + n);
        }
        position = at;
        return n;
    }

    int readRunBaseline (const SampleInterpolator::Table& table, const float* const (&source)[2], int frames,
                         double& position, double step, int count, float* left, float* right) noexcept
    {
        if (source[0] == source[1])
            return readRunWith<Float4, 1> (table, source, frames, position, step, count, left, right);
        return readRunWith<Float4, 2> (table, source, frames, position, step, count, left, right);
    }

#if defined (__x86_64__) || defined (__i386__)
    __attribute__ ((target ("avx2,fma")))
    int readRunWide (const SampleInterpolator::Table& table, const float* const (&source)[2], int frames,
                     double& position, double step, int count, float* left, float* right) noexcept
    {
        if (source[0] == source[1])
            return readRunWith<Float8, 1> (table, source, frames, position, step, count, left, right);
        return readRunWith<Float8, 2> (table, source, frames, position, step, count, left, right);
    }

    bool hasWideVectors() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }
#else
    int readRunWide (const SampleInterpolator::Table& table, const float* const (&source)[2], int frames,
                     double& position, double step, int count, float* left, float* right) noexcept
    {
        return readRunBaseline (table, source, frames, position, step, count, left, right);
    }

    bool hasWideVectors() noexcept { return false; }
#endif

    const bool wideVectorsAvailable = hasWideVectors();
}

SampleInterpolator::SampleInterpolator (Vectors vectors) noexcept
    : wide (vectors == Vectors::widest && wideVectorsAvailable)
{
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

int SampleInterpolator::readRun (const float* const (&source)[2], int frames, double& position, double step,
                                 int count, float* left, float* right) const noexcept
{
    return wide ? readRunWide (*current, source, frames, position, step, count, left, right)
                : readRunBaseline (*current, source, frames, position, step, count, left, right);
}
