#pragma once

#include "MidiEventList.h"

#include <functional>

class KovaltoProcessor;

// Plays an event list through a processor the way a host does, block by block with every event
// at its sample offset, and hands each rendered block on.
class OfflineRenderer
{
public:
    struct Job
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        double tailSeconds = 2.0;
        bool allBuses = false;   // all seven stereo buses (14 channels); otherwise the main pair only
    };

    // Receives each block (all channels of the processor's layout); false stops the render.
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block)>;
    using Progress = std::function<void (double fraction)>;

    // Frames from the start to the last note plus the tail.
    static juce::int64 lengthInSamples (const MidiEventList& events, const Job& job);

    // Sets the processor's bus layout, prepares it and renders. Returns false if the sink stopped it.
    static bool render (KovaltoProcessor& processor, const MidiEventList& events, const Job& job,
                        const BlockSink& sink, const Progress& progress = {});
};
