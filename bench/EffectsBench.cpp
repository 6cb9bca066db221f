#include "BenchSupport.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>

// 64 pads sounding at once through their insert effects, 512-frame blocks at 44.1 kHz.
// "realtime" is seconds of audio rendered per second of CPU: above 1 keeps up with playback.

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int retriggerEveryBlocks = 100; // ~1.2 s, inside the 2 s sample

    enum Stages : int
    {
        none = 0,
        distortion = 1,
        eq = 2,
        compressor = 4,
        reverb = 8,
        all = distortion | eq | compressor | reverb
    };

    juce::File writeNoiseSample (const juce::File& file)
    {
        return fixtures::writeWav (file, benchsupport::noise (2, (int) (2.0 * rate), rate, 1), rate, 24);
    }

    void setStages (DrumPad& pad, int stages)
    {
        pad.distortionEnabled = (stages & distortion) != 0;
        pad.distortionDrive = 0.5f;
        pad.distortionMix = 0.5f;
        pad.eqEnabled = (stages & eq) != 0;
        pad.eqLowGain = 3.0f;
        pad.eqMidGain = -3.0f;
        pad.eqHighGain = 3.0f;
        pad.compressorEnabled = (stages & compressor) != 0;
        pad.compressorThreshold = -20.0f;
        pad.reverbEnabled = (stages & reverb) != 0;
        pad.reverbSize = 0.5f;
    }
}

static void BM_SixtyFourPadsWithEffects (benchmark::State& state)
{
    const int stages = (int) state.range (0);
    const juce::TemporaryFile sample (".wav");
    writeNoiseSample (sample.getFile());

    KovaltoProcessor processor;
    processor.setNumPads (KovaltoProcessor::maxPads);
    processor.prepareToPlay (rate, blockSize);

    for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
    {
        auto& pad = processor.pads[(size_t) i];
        processor.loadSampleIntoPad (i, sample.getFile());
        pad.midiNote = i;
        pad.outputBus = 0;
        setStages (pad, stages);
    }

    juce::MidiBuffer hitAll;
    for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
        hitAll.addEvent (juce::MidiMessage::noteOn (1, i, (juce::uint8) 100), 0);

    benchsupport::renderBlocks (state, processor, hitAll, blockSize, rate, retriggerEveryBlocks);
}

BENCHMARK (BM_SixtyFourPadsWithEffects)
    ->ArgName ("stages")
    ->Arg (none)
    ->Arg (distortion)
    ->Arg (eq)
    ->Arg (compressor)
    ->Arg (reverb)
    ->Arg (all)
    ->Unit (benchmark::kMicrosecond);
