#pragma once

#include "pad/SampleRateConverter.h"
#include "pad/SampleSet.h"

#include "kit/KitDescription.h"

#include <atomic>

// How far a kit load has come, for an editor to show, and a way to call it off.
struct LoadProgress
{
    std::atomic<float> fraction { 0.0f }; // 0..1: the share of the files decoded
    std::atomic<bool> cancelled { false };
};

// Decodes the samples a kit names: every file of every source, spread over a pool of threads
// sized to the machine (the calling thread works too and returns once all are done).
class KitSampleDecoder
{
public:
    struct Result
    {
        SampleSet::Ptr set;       // null when nothing the source names could be loaded
        bool someMissing = false; // a sample the source names could not be loaded
    };

    // One result per source, in order; an empty source gives a null set. Empty when `progress`
    // was cancelled before the end. `maxThreads` 0: one per processor core. Each sample is
    // brought to `rate` by the thread that decoded it (0: each keeps its own rate).
    static std::vector<Result> decode (const std::vector<KitSampleSource>& sources, juce::AudioFormatManager& formatManager,
                                       LoadProgress* progress = nullptr, int maxThreads = 0, double rate = 0.0);

    // Every sample of `sets` that is not at `rate`, converted on the same pool of threads, each
    // once: from its file where the file still decodes to the audio it was made from (see
    // SampleRateConverter). The sets must stay alive while the result is used.
    static SampleRateConverter::Conversions reconvert (const std::vector<SampleSet::Ptr>& sets, double rate,
                                                       juce::AudioFormatManager& formatManager, int maxThreads = 0);

    // The layers a source describes: its explicit layers, a folder's level-word layers, or one
    // layer holding a single file.
    static std::vector<KitLayerDescription> layersOf (const KitSampleSource& source);
};
