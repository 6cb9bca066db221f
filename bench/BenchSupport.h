#pragma once

#include "engine/KovaltoProcessor.h"

#include <benchmark/benchmark.h>

#include <functional>

// What several benchmarks share: test samples and the render loop that reports a real-time factor.
namespace benchsupport
{
    // White noise at `level`, the same on every channel, from a fixed seed; `decayPerSecond`
    // above 0 makes it fall away exponentially like a drum hit.
    juce::AudioBuffer<float> noise (int channels, int frames, double sampleRate, int seed,
                                    float level = 0.5f, double decayPerSecond = 0.0);

    // Automation as a host's audio thread delivers it before block `block`: `changes` parameters
    // of the first `automatedPads` pads, each set and announced the way JUCE's VST3 wrapper does.
    // Block 0's values, set once, give a run without changes the same settings.
    void changeParameters (KovaltoProcessor& processor, int changes, int automatedPads, int block);

    // Renders one block per iteration, sending `hits` every `retriggerEveryBlocks` blocks (0:
    // never) and, before each block, `parameterChanges` host automation changes to the settings
    // of the first `automatedPads` pads, and reports "realtime": seconds of audio rendered per
    // second of CPU, above 1 keeps up with playback.
    void renderBlocks (benchmark::State& state, KovaltoProcessor& processor, const juce::MidiBuffer& hits,
                       int blockSize, double sampleRate, int retriggerEveryBlocks,
                       int parameterChanges = 0, int automatedPads = 12);

    // The same, with each block's MIDI made by fill (block index, empty buffer); the filling is
    // not timed.
    void renderBlocks (benchmark::State& state, KovaltoProcessor& processor, int blockSize, double sampleRate,
                       const std::function<void (int, juce::MidiBuffer&)>& fill);

    // CPU seconds this thread has used: for timing several things side by side in one loop.
    double threadSeconds();

    // A field of /proc/self/status in kilobytes: "VmRSS:" (resident) or "VmHWM:" (peak resident).
    double statusKilobytes (const char* field);

    // Starts the peak resident memory ("VmHWM:") again from what is resident now.
    void restartPeakMemory();
}
