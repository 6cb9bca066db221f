#include "BenchSupport.h"

#include <cmath>

namespace benchsupport
{
    juce::AudioBuffer<float> noise (int channels, int frames, double sampleRate, int seed, float level, double decayPerSecond)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        juce::Random random (seed);

        for (int i = 0; i < frames; ++i)
        {
            const auto envelope = decayPerSecond > 0.0 ? std::exp (-decayPerSecond * i / sampleRate) : 1.0;
            const auto value = (float) (level * envelope * (2.0 * random.nextDouble() - 1.0));
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, value);
        }

        return buffer;
    }

    void renderBlocks (benchmark::State& state, KovaltoProcessor& processor, const juce::MidiBuffer& hits,
                       int blockSize, double sampleRate, int retriggerEveryBlocks)
    {
        juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, blockSize);
        juce::MidiBuffer noMidi;
        int block = 0;

        for (auto _ : state)
        {
            const bool hit = retriggerEveryBlocks > 0 && block++ % retriggerEveryBlocks == 0;
            processor.processBlock (buffer, hit ? const_cast<juce::MidiBuffer&> (hits) : noMidi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    void renderBlocks (benchmark::State& state, KovaltoProcessor& processor, int blockSize, double sampleRate,
                       const std::function<void (int, juce::MidiBuffer&)>& fill)
    {
        juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (16384);
        int block = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            midi.clear();
            fill (block++, midi);
            state.ResumeTiming();

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }
}
