#include "engine/KovaltoProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

static void BM_IdleBlock (benchmark::State& state)
{
    KovaltoProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (14, 512);
    juce::MidiBuffer midi;

    for (auto _ : state)
        processor.processBlock (buffer, midi);
}
BENCHMARK (BM_IdleBlock);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
