#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Reads a sample between its frames for a pitched voice: a windowed-sinc interpolator whose
// cutoff follows the pitch ratio.
//
// Why this one: 2-point linear interpolation dulls the top octave and, pitched up, folds
// everything above the new Nyquist frequency back into the audible band. A 4-point cubic
// dulls less but needs a separate, steep low-pass for pitching up. A windowed sinc is both at
// once: at ratios up to 1 (pitched down) it is a 16-zero-crossing Kaiser-windowed sinc at the
// source's Nyquist frequency, which passes every frame through unchanged at whole positions; at
// ratios above 1 the same kernel is stretched by the ratio, which moves its cutoff to the
// output's Nyquist frequency and keeps what would alias 80 dB down. The kernel comes from one
// table made at start-up, read with linear interpolation between its points; its weights are
// normalised so a constant passes unchanged. Frames outside the sample count as silence.
//
// Pitch 0 at the host's rate never comes here: the voice then copies frames as they are.
class SampleInterpolator
{
public:
    // Kernels wider than this (ratios above maxStretch) are capped there and alias above it.
    static constexpr int zeroCrossings = 16;
    static constexpr int maxStretch = 4;
    static constexpr int maxTaps = 2 * zeroCrossings * maxStretch;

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
        const float* x = channel + kernel.first;
        float sum = 0.0f;
        for (int t = 0; t < kernel.count; ++t)
            sum += kernel.weights[t] * x[t];
        return sum;
    }
};
