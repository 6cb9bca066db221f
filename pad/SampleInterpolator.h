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
// linearly between neighbours, each phase normalised so a constant passes unchanged). A voice
// picks its table when its ratio changes, not per frame. Each row holds its taps and, beside
// them, the difference to the next phase's taps, so a read is one multiply-add per tap for the
// blend and one per tap and channel for the dot products, both channels in the same pass, over
// contiguous floats in groups of four that the compiler turns into vector arithmetic. Frames
// outside the sample count as silence: only reads within half a kernel of either end take the
// slower path that leaves those taps out. Pitch 0 at the host's rate never comes here: the voice
// copies frames then.
class SampleInterpolator
{
public:
    static constexpr int zeroCrossings = 8;
    static constexpr int stepsPerOctave = 4, maxOctaves = 2;
    static constexpr int numStretches = stepsPerOctave * maxOctaves + 1;
    static constexpr int phasesPerFrame = 64;
    static constexpr int lanes = 4; // taps summed side by side; rows are padded to a multiple

    // One stretch's kernel for every phase.
    struct Table
    {
        int taps = 0;        // the kernel's length in frames
        int paddedTaps = 0;  // taps rounded up to whole lanes, the extra weights 0
        double stretch = 1.0;
        const float* rows = nullptr; // per phase: paddedTaps weights, then paddedTaps steps to the next phase
    };

    // Chooses the kernel for a voice advancing `ratio` source frames per output frame: the
    // smallest stretch at least the ratio, so the cutoff never lies above the output's Nyquist
    // frequency, and the largest beyond.
    void setRatio (double ratio) noexcept;

    // Reads frames `position`, `position + step`, ... (in source frames, each the previous plus
    // `step` as the voice advances) of a sample of `frames` frames into `left` and `right`, up to
    // `count` of them and only while the position lies before the sample's end; returns how many.
    // `source[1]` may be the same as `source[0]` for a mono sample, which is then read once.
    int readRun (const float* const (&source)[2], int frames, double position, double step, int count,
                 float* left, float* right) const noexcept;

private:
    const Table* current = nullptr; // set before the first read

    template <int numChannels>
    int readRunOf (const float* const (&source)[2], int frames, double position, double step, int count,
                   float* left, float* right) const noexcept;
    template <int numChannels>
    void readNearEnds (const float* const (&source)[2], int frames, juce::int64 firstFrame, const float* row,
                       float blend, float (&out)[2]) const noexcept;
};
