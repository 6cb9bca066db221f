#pragma once

#include "render/MidiEventList.h"
#include "render/OfflineRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

class KovaltoProcessor;

// Inputs and helpers shared by the renderer's tests.
namespace renderfixtures
{
    constexpr int ticksPerQuarter = 480;

    struct Note
    {
        int track;   // 1 or more: track 0 holds the tempo map
        int tick;
        int note;
        int velocity = 100;
    };

    struct TempoChange
    {
        int tick;
        double beatsPerMinute;
    };

    juce::MidiFile makeMidi (const std::vector<Note>& notes, const std::vector<TempoChange>& tempoMap);
    juce::File writeMidi (const juce::File& file, const juce::MidiFile& midi);

    // Every active pad plays a one-frame click written at `sampleRate`, with no attack ramp, so
    // each note shows as exactly one non-zero frame.
    void loadClickKit (KovaltoProcessor& processor, const juce::File& folder, double sampleRate);

    // The whole render in memory: the mix and, for a job with stems, every bus's stem.
    juce::AudioBuffer<float> renderToMemory (KovaltoProcessor& processor, const MidiEventList& events,
                                             const OfflineRenderer::Job& job);

    // The frames at which channel `channel` turns from zero to non-zero.
    std::vector<juce::int64> onsets (const juce::AudioBuffer<float>& buffer, int channel);

    // A rendered WAV file, whole; empty when it cannot be read.
    juce::AudioBuffer<float> readWav (const juce::File& file);

    struct ProgramRun
    {
        int exitCode = -1; // the exit status, or 128 + the signal that killed the program
        juce::String output; // standard output and standard error together
    };

    // Runs the built kovalto-render with these arguments.
    ProgramRun runRenderer (const juce::StringArray& arguments);
}
