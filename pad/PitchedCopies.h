#pragma once

#include "SampleSet.h"

#include <cstdint>
#include <vector>

// A pad's samples made again at the pad's fixed pitch (its pitch, the master tune and each
// sample's own tuning), off the audio thread, so that a hit at that pitch reads frames as they
// lie, at the cost of pitch 0, rather than through the band-limited interpolator. The copies are
// libsoxr's (SampleRateConverter's resampler at its wide-passband quality: a pitch shift by
// resampling is a rate change by the pitch ratio), whose passband is flatter and whose stopband
// deeper than the interpolator's. The interpolator stays for what a copy cannot serve: a random
// detune per hit, a pitch that moves, streamed samples (only their first part is in memory), and
// the time until the copies are made. Copies take memory (1 / pitch ratio of their sample's: 0.8
// at +3.7 semitones, 2 at -12), which the memory budget counts.
//
// Immutable once published (PublishedHandover); each copy's audio is reference counted, so a
// later set of copies made for the same samples at the same pitch shares it, and a hit playing
// it goes on playing it.
class PitchedCopies : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PitchedCopies>;

    struct Audio : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Audio>;
        juce::AudioBuffer<float> frames;
    };

    struct Copy
    {
        const LoadedSample* original = nullptr; // in the sample set the copies were made from
        float transpose = 0.0f;  // semitones the copy plays the original at: the pad's plus the sample's own
        double step = 1.0;       // frames of the original per frame of the copy
        double hostRate = 0.0;   // the rate it plays at
        Audio::Ptr audio;        // the original's whole buffer, pitched
        double start = 0.0;      // the original's playing range in frames of the copy
        int end = 0;
    };

    std::uint64_t generation = 0;    // set by the handover
    std::uint64_t setGeneration = 0; // the published sample set they were made from
    float padTranspose = 0.0f;       // the pad's pitch plus the master tune they were made for
    double hostRate = 0.0;
    std::vector<Copy> copies;        // in order of `original`'s address

    // The copy of `original`, or null (none made: no memory for it, or nothing to pitch).
    const Copy* find (const LoadedSample* original) const noexcept;

    // Some copy plays `audio`.
    bool holds (const Audio* audio) const noexcept;

    // The memory the copies' audio takes, each once.
    std::int64_t bytesHeld() const noexcept;

    // True when the copies serve a hit on the set published as `setGeneration`, at `hostRate`.
    bool serve (std::uint64_t playedSetGeneration, double playedHostRate) const noexcept
    {
        return setGeneration == playedSetGeneration && hostRate == playedHostRate;
    }

    // The ratios a copy is made for: up to two octaves down (a copy holds at most four times its
    // original's frames) and four octaves up; beyond them the interpolator plays the sample.
    static constexpr double lowestStep = 0.25, highestStep = 16.0;

    // Copies of every sample of `set` (published as `setGeneration`) that plays pitched at
    // `padTranspose` in a host at `hostRate`, held whole (not streamed), with a pitch ratio
    // between lowestStep and highestStep, as long as their audio fits in `budgetBytes`. Audio
    // `earlier` holds for the same set at the same rate and pitch is shared, not made again.
    // Null when no sample needs a copy.
    static Ptr make (const SampleSet& set, std::uint64_t setGeneration, float padTranspose, double hostRate,
                     const PitchedCopies* earlier, std::int64_t budgetBytes);

    // The frames of `original` (its whole buffer) at `step` frames per frame of the copy.
    static juce::AudioBuffer<float> pitched (const juce::AudioBuffer<float>& original, double step);
};
