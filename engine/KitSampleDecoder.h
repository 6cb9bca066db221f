#pragma once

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
    // was cancelled before the end. `maxThreads` 0: one per processor core.
    static std::vector<Result> decode (const std::vector<KitSampleSource>& sources, juce::AudioFormatManager& formatManager,
                                       LoadProgress* progress = nullptr, int maxThreads = 0);

    // The layers a source describes: its explicit layers, a folder's level-word layers, or one
    // layer holding a single file.
    static std::vector<KitLayerDescription> layersOf (const KitSampleSource& source);
};
