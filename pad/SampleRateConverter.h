#pragma once

#include "SampleSet.h"

// Brings samples to the host's rate once, on the loading thread (a load, or prepareToPlay with
// a new rate), so the voice reads them frame by frame and only interpolates when it is pitched.
// libsoxr's high-quality recipe: linear phase, 20-bit precision, passband flat to 91% of the
// lower Nyquist frequency, so a 44.1 kHz file in a 48 kHz host stays flat to 20 kHz.
//
// Memory: a converted sample keeps its decoded original beside it (LoadedSample::original), so a
// later rate change converts from the file's own audio rather than from an earlier conversion,
// and a return to the file's own rate plays it exactly as decoded, without reading the disk in
// prepareToPlay. Samples already at the host's rate are shared, never copied: 1x the decoded size
// when every file has the host's rate, 1 + host rate / file rate (2.09x for 44.1 kHz files in a
// 48 kHz host) when they are converted.
class SampleRateConverter
{
public:
    // `set` with every sample at `rate`: `set` itself when all are there already (or when it is
    // null, or `rate` is not a usable rate), else a new set of the same layers whose round-robin
    // counters start again.
    static SampleSet::Ptr toRate (SampleSet::Ptr set, double rate);

    // `sample` at `rate`, made from its decoded original: that original when it has the rate.
    static LoadedSample::Ptr toRate (const LoadedSample& sample, double rate);

    // The whole buffer converted, its length scaled by toRate / fromRate.
    static juce::AudioBuffer<float> convert (const juce::AudioBuffer<float>& input, double fromRate, double toRate);
};
