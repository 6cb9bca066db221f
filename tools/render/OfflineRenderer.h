#pragma once

#include "MidiEventList.h"

#include <functional>
#include <optional>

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
        std::optional<double> tailSeconds; // after the last note; unset: until the output has rung out
        bool stems = false;                // separate outputs on: each bus's stem comes with the mix
        bool stream = false;               // long samples stream from disk, whatever the kit says
    };

    // Without a fixed tail the render goes on after the last note until every channel the sink
    // gets has stayed below -90 dBFS for half a second, and stops 30 s after the last note at most.
    static constexpr float ringOutLevel = 3.1622776e-5f;
    static constexpr double ringOutQuietSeconds = 0.5, maxRingOutSeconds = 30.0;

    // Receives each block: the full mix on channels 0 and 1 and, for a job with stems, the stem
    // of bus b on channels StemMixer::firstStemChannel (b) and the next. False stops the render.
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block)>;
    using Progress = std::function<void (double fraction)>;

    static int numSinkChannels (const Job& job);

    struct Outcome
    {
        bool completed = true;  // false: the sink stopped it
        juce::int64 length = 0; // frames handed to the sink
    };

    // Sets the processor's bus layout and output mode, prepares it and renders.
    static Outcome render (KovaltoProcessor& processor, const MidiEventList& events, const Job& job,
                           const BlockSink& sink, const Progress& progress = {});
};
