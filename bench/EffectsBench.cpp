#include "BenchSupport.h"
#include "support/JuceEffectStages.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// 64 pads sounding at once through their insert effects, 512-frame blocks at 44.1 kHz.
// "realtime" is seconds of audio rendered per second of CPU: above 1 keeps up with playback.

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int retriggerEveryBlocks = 100; // ~1.2 s, inside the 2 s sample
    constexpr int numPads = KovaltoProcessor::maxPads;

    enum Stages : int
    {
        none = 0,
        distortion = 1,
        eq = 2,
        compressor = 4,
        reverb = 8,
        all = distortion | eq | compressor | reverb
    };

    juce::AudioBuffer<float> noiseSample()
    {
        return benchsupport::noise (2, (int) (2.0 * rate), rate, 1);
    }

    PadEffectSettings settingsFor (int stages)
    {
        PadEffectSettings s;
        s.distortionEnabled = (stages & distortion) != 0;
        s.distortionDrive = 0.5f;
        s.distortionMix = 0.5f;
        s.eqEnabled = (stages & eq) != 0;
        s.eqLowGain = 3.0f;
        s.eqMidGain = -3.0f;
        s.eqHighGain = 3.0f;
        s.compressorEnabled = (stages & compressor) != 0;
        s.compressorThreshold = -20.0f;
        s.reverbEnabled = (stages & reverb) != 0;
        s.reverbSize = 0.5f;
        return s;
    }

    void setStages (DrumPad& pad, int stages)
    {
        const auto s = settingsFor (stages);
        pad.distortionEnabled = s.distortionEnabled;
        pad.distortionDrive = s.distortionDrive;
        pad.distortionMix = s.distortionMix;
        pad.eqEnabled = s.eqEnabled;
        pad.eqLowGain = s.eqLowGain;
        pad.eqMidGain = s.eqMidGain;
        pad.eqHighGain = s.eqHighGain;
        pad.compressorEnabled = s.compressorEnabled;
        pad.compressorThreshold = s.compressorThreshold;
        pad.reverbEnabled = s.reverbEnabled;
        pad.reverbSize = s.reverbSize;
    }

    // The processor with every pad playing the noise sample through the given stages.
    struct SixtyFourPads
    {
        juce::TemporaryFile sample { ".wav" };
        KovaltoProcessor processor;
        juce::MidiBuffer hitAll;

        explicit SixtyFourPads (int stages)
        {
            fixtures::writeWav (sample.getFile(), noiseSample(), rate, 24);
            processor.setNumPads (numPads);
            processor.prepareToPlay (rate, blockSize);

            for (int i = 0; i < numPads; ++i)
            {
                auto& pad = processor.pads[(size_t) i];
                processor.loadSampleIntoPad (i, sample.getFile());
                pad.midiNote = i;
                pad.outputBus = 0;
                setStages (pad, stages);
            }

            for (int i = 0; i < numPads; ++i)
                hitAll.addEvent (juce::MidiMessage::noteOn (1, i, (juce::uint8) 100), 0);
        }
    };

    // The audio a pad's chain sees: the sample at the voice's gain (velocity 100, centre pan),
    // block after block, restarting with the retrigger.
    struct PadBlocks
    {
        juce::AudioBuffer<float> sample = noiseSample();
        juce::AudioBuffer<float> block { 2, blockSize };
        int position = 0, blocks = 0;

        const juce::AudioBuffer<float>& next()
        {
            if (blocks++ % retriggerEveryBlocks == 0)
                position = 0;
            const float gain = 100.0f / 127.0f * std::cos (juce::MathConstants<float>::pi * 0.25f);
            for (int c = 0; c < 2; ++c)
                block.copyFromWithRamp (c, 0, sample.getReadPointer (c, position), blockSize, gain, gain);
            position += blockSize;
            return block;
        }
    };
}

static void BM_SixtyFourPadsWithEffects (benchmark::State& state)
{
    SixtyFourPads pads ((int) state.range (0));
    benchsupport::renderBlocks (state, pads.processor, pads.hitAll, blockSize, rate, retriggerEveryBlocks);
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

// JUCE's four processors (and std::tanh) run plainly on 64 pads' audio: the baseline for the
// block above. Interleaved with it, block by block, so both see the same machine load:
// "padsRealtime" is the whole plug-in with 64 pads sounding through all four stages,
// "chainsRealtime" the pad chains alone on the baseline's audio, "juceRealtime" the baseline;
// the ratios are costs relative to the baseline (below 1: cheaper).
static void BM_EffectsAgainstJuceStages (benchmark::State& state)
{
    SixtyFourPads pads (all);
    const auto settings = settingsFor (all);

    std::vector<std::unique_ptr<JuceEffectStages>> juceStages;
    std::vector<std::unique_ptr<PadEffectsChain>> chains;
    for (int i = 0; i < numPads; ++i)
    {
        juceStages.push_back (std::make_unique<JuceEffectStages> (rate, blockSize));
        chains.push_back (std::make_unique<PadEffectsChain>());
        chains.back()->prepare (rate, blockSize);
    }

    PadBlocks audio;
    juce::AudioBuffer<float> work (2, blockSize);
    juce::AudioBuffer<float> output (2 * KovaltoProcessor::numOutputBuses, blockSize);
    juce::MidiBuffer noMidi;
    std::atomic<float> meter { 0.0f };
    double padsSeconds = 0.0, chainSeconds = 0.0, juceSeconds = 0.0;
    int block = 0;

    for (auto _ : state)
    {
        const bool hit = block++ % retriggerEveryBlocks == 0;
        const auto& input = audio.next();

        auto start = benchsupport::threadSeconds();
        pads.processor.processBlock (output, hit ? pads.hitAll : noMidi);
        benchmark::DoNotOptimize (output.getReadPointer (0));
        auto end = benchsupport::threadSeconds();
        padsSeconds += end - start;

        start = end;
        for (auto& chain : chains)
        {
            work.makeCopyOf (input, true);
            chain->process (work, blockSize, settings, meter);
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }
        end = benchsupport::threadSeconds();
        chainSeconds += end - start;

        start = end;
        for (auto& stages : juceStages)
        {
            work.makeCopyOf (input, true);
            stages->process (work, blockSize, settings);
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }
        end = benchsupport::threadSeconds();
        juceSeconds += end - start;
    }

    const double audioSeconds = (double) state.iterations() * blockSize / rate;
    state.counters["padsRealtime"] = audioSeconds / padsSeconds;
    state.counters["chainsRealtime"] = audioSeconds / chainSeconds;
    state.counters["juceRealtime"] = audioSeconds / juceSeconds;
    state.counters["padsVsJuce"] = padsSeconds / juceSeconds;
    state.counters["chainsVsJuce"] = chainSeconds / juceSeconds;
}

BENCHMARK (BM_EffectsAgainstJuceStages)->Unit (benchmark::kMillisecond);
