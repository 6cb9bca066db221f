#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Reads a sample between its frames for a pitched voice: a windowed-sinc interpolator whose
// cutoff follows the pitch ratio.
//
// Why this one: 2-point linear interpolation dulls the top octave and, pitched up, folds
// everything above the new Nyquist frequency back into the audible band. A 4-point cubic
// dulls less but needs a separate, steep low-pass for pitching up. A windowed sinc is both at
// once: a 14-zero-crossing Kaiser-windowed sinc (beta 6.5) with its cutoff at 0.95 of the
// source's Nyquist frequency at ratios up to 1 (pitched down); at ratios above 1 the kernel is
// stretched, which brings the cutoff down to 0.95 of the output's Nyquist frequency. Stretches
// come in twelfth-octave steps, each rounded up from the ratio, up to two octaves (beyond that
// the cutoff stays there). So a tone below 0.8 of the output's Nyquist frequency keeps its level
// within 0.3 dB, and one pitched above 1.1 of it is gone by 68 dB and more rather than folding
// back; the kernel is the shortest that keeps both margins (the cost grows with its length).
// Half the zero crossings (or a cutoff at the Nyquist frequency itself) leave a band just above
// the output's Nyquist frequency that folds back into the top octave at -12 dB.
// Pitched down (ratios up to 1) every tone of the sample lands low in the output's band, so the
// kernel there keeps the sample's own top too: 36 zero crossings, cutoff 0.99, beta 7, which
// passes a tone at 0.95 of the sample's Nyquist frequency within 0.35 dB and leaves its image
// (just above that frequency, which pitching down brings into the band) 60 dB down; the short
// kernel lost 6 dB of that tone and left its image at -29 dB. The longer kernel costs about 1.5
// times as much per frame as the short one, which only hits with a detune of their own, a pitch
// on the move and streamed samples pay: a hit at a pad's settled pitch plays its pitched copy.
//
// Cost: the kernels are polyphase tables made once at start-up (64 phases per frame, blended
// linearly between neighbours, each phase normalised so a constant passes unchanged). A voice
// picks its table when its ratio changes, never per frame, and reads a run of frames at once.
// Each table row holds a phase's taps and, beside them, the differences to the next phase's, so
// a frame costs one multiply-add per tap for the blend and one per tap and channel for the dot
// products, both channels in the same pass, in explicit vectors over contiguous floats: 8 wide
// with fused multiply-adds where the processor has AVX2 and FMA (most x86-64 machines of the
// last decade), 4 wide otherwise. Frames outside the sample count as silence: only reads within
// a kernel of either end take the slower path that leaves those taps out. Pitch 0 at the
// host's rate never comes here: the voice copies frames then.
class SampleInterpolator
{
public:
    static constexpr int zeroCrossings = 14;
    static constexpr double cutoff = 0.95; // of the (stretched) Nyquist frequency
    static constexpr int pitchDownZeroCrossings = 36; // the unstretched kernel's, for ratios up to 1
    static constexpr double pitchDownCutoff = 0.99;
    static constexpr int stepsPerOctave = 12, maxOctaves = 2;
    static constexpr int numStretches = stepsPerOctave * maxOctaves + 1;
    static_assert (pitchDownZeroCrossings <= zeroCrossings << maxOctaves, "the widest kernel is the most stretched one");
    static constexpr int phasesPerFrame = 64;
    static constexpr int tapGroup = 8; // rows are padded with zero weights to whole groups of taps

    // One stretch's kernel for every phase.
    struct Table
    {
        int taps = 0;        // the kernel's length in frames
        int paddedTaps = 0;  // taps rounded up to a whole tapGroup
        double stretch = 1.0;
        const float* rows = nullptr; // per phase: paddedTaps weights, then paddedTaps steps to the next phase
    };

    // Which vector instructions the reads use: the widest this processor has, or those every
    // processor of its kind has (on x86-64, SSE2), so that tests can hold the two together.
    enum class Vectors
    {
        widest,
        baseline
    };

    explicit SampleInterpolator (Vectors vectors = Vectors::widest) noexcept;

    // Chooses the kernel for a voice advancing `ratio` source frames per output frame: the
    // smallest stretch at least the ratio, so the cutoff never lies above the output's Nyquist
    // frequency, and the largest beyond.
    void setRatio (double ratio) noexcept;

    // Reads frames `position`, `position + step`, ... (in source frames, each the previous plus
    // `step` as the voice advances) of a sample of `frames` frames into `left` and `right`, up to
    // `count` of them and only while the position lies before the sample's end; returns how many,
    // with `position` moved on past them. `source[1]` may be the same as `source[0]` for a mono
    // sample, which is then read once.
    int readRun (const float* const (&source)[2], int frames, double& position, double step, int count,
                 float* left, float* right) const noexcept;

private:
    const Table* current = nullptr; // set before the first read
    bool wide = false;
};
