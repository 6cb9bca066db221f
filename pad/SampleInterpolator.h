#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Reads a sample between its frames for a pitched voice: a windowed-sinc interpolator whose
// cutoff follows the pitch ratio.
//
// Why this one: 2-point linear interpolation dulls the top octave and, pitched up, folds
// everything above the new Nyquist frequency back into the audible band. A 4-point cubic
// dulls less but needs a separate, steep low-pass for pitching up. A windowed sinc is both at
// once: at ratios up to 1 (pitched down) it is an 8-zero-crossing Kaiser-windowed sinc at the
// source's Nyquist frequency, which passes every frame through unchanged at whole positions; at
// ratios above 1 the kernel is stretched, which lowers its cutoff to the output's Nyquist
// frequency and keeps what would alias some 80 dB down. Stretches come in quarter-octave steps,
// each rounded up from the ratio (the cutoff is at most a quarter octave low, never high), up to
// two octaves; beyond that the cutoff stays there.
//
// Cost: the kernels are polyphase tables made once at start-up (64 phases per frame, blended
// linearly between neighbours, each phase normalised so a constant passes unchanged), so a read
// is one blend of two table rows and one dot product per channel. Frames outside the sample
// count as silence. Pitch 0 at the host's rate never comes here: the voice copies frames then.
class SampleInterpolator
{
public:
    static constexpr int zeroCrossings = 8;
    static constexpr int stepsPerOctave = 4, maxOctaves = 2;
    static constexpr int numStretches = stepsPerOctave * maxOctaves + 1;
    static constexpr int maxTaps = 2 * zeroCrossings * (1 << maxOctaves);

    // The weights for one read position, shared by every channel of the frame.
    struct Kernel
    {
        int first = 0, count = 0; // frames [first, first + count) of the sample
        float weights[maxTaps];
    };

    // The kernel at `position` (in source frames) for a voice advancing `ratio` frames per output
    // frame, clipped to the sample's `frames`.
    static void prepare (Kernel& kernel, double position, double ratio, int frames) noexcept;

    static float apply (const Kernel& kernel, const float* channel) noexcept
    {
        // Four running sums, so the additions do not wait on each other.
        const float* x = channel + kernel.first;
        const float* w = kernel.weights;
        const int n = kernel.count;
        float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        int t = 0;
        for (; t + 4 <= n; t += 4)
        {
            a0 += w[t] * x[t];
            a1 += w[t + 1] * x[t + 1];
            a2 += w[t + 2] * x[t + 2];
            a3 += w[t + 3] * x[t + 3];
        }
        for (; t < n; ++t)
            a0 += w[t] * x[t];
        return (a0 + a1) + (a2 + a3);
    }
};
