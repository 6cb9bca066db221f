#include "BenchSupport.h"
#include "engine/KitSampleDecoder.h"
#include "pad/PitchedCopies.h"
#include "pad/SampleInterpolator.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

// 512-frame blocks at 44.1 kHz. "realtime" is seconds of audio rendered per second of CPU: above
// 1 keeps up with playback, and its inverse is the share of one core the plug-in takes.

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int retriggerEveryBlocks = 50; // ~0.6 s, inside the 2 s sample even pitched up
    constexpr int automatedSettings = 20;    // settings that host automation changes, in runs with changes

    void writeWav (const juce::File& file, int channels, int frames, int seed)
    {
        fixtures::writeWav (file, benchsupport::noise (channels, frames, rate, seed), rate, 24);
    }
}

// Pads sounding at once (stereo samples, low-pass on), with the pitch at 0 or transposed so
// every frame goes through the band-limited interpolator, and with or without host automation
// changing 20 of the sounding pads' settings before every block (both runs with the same
// settings otherwise).
static void BM_PadsSounding (benchmark::State& state)
{
    const int numPads = (int) state.range (0);
    const bool pitched = state.range (1) != 0;
    const int parameterChanges = (int) state.range (2);

    const juce::TemporaryFile sample (".wav");
    writeWav (sample.getFile(), 2, (int) (2.0 * rate), 1);

    KovaltoProcessor processor;
    processor.setNumPads (numPads);
    processor.multiOut = true; // each pad on its bus's pair, as the routing below means
    processor.prepareToPlay (rate, blockSize);

    juce::MidiBuffer hitAll;
    for (int i = 0; i < numPads; ++i)
    {
        auto& pad = processor.pads[(size_t) i];
        processor.loadSampleIntoPad (i, sample.getFile());
        pad.midiNote = 30 + i;
        pad.outputBus = i % KovaltoProcessor::numOutputBuses;
        pad.pitch = pitched ? 3.7f : 0.0f;
        pad.filterCutoff = 4000.0f + 100.0f * (float) i;
        hitAll.addEvent (juce::MidiMessage::noteOn (1, 30 + i, (juce::uint8) 100), i % blockSize);
    }

    benchsupport::changeParameters (processor, automatedSettings, numPads, 0);
    benchsupport::renderBlocks (state, processor, hitAll, blockSize, rate, retriggerEveryBlocks, parameterChanges, numPads);
}
BENCHMARK (BM_PadsSounding)
    ->ArgNames ({ "pads", "pitched", "changes" })
    ->Args ({ 12, 0, 0 })
    ->Args ({ 12, 0, 20 })
    ->Args ({ 12, 1, 0 })
    ->Args ({ 64, 0, 0 })
    ->Args ({ 64, 1, 0 })
    ->Unit (benchmark::kMicrosecond);

// Every pad playing all its voices at once: 64 pads x 8 overlapping hits of a two-second
// stereo sample through the low-pass, eight new hits per pad every 50 blocks (each making room by
// fading out the oldest).
static void BM_OverlappingHits (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    const juce::TemporaryFile sample (".wav");
    writeWav (sample.getFile(), 2, (int) (2.0 * rate), 3);

    KovaltoProcessor processor;
    processor.setNumPads (KovaltoProcessor::maxPads);
    processor.multiOut = true; // each pad on its bus's pair, as the routing below means
    processor.prepareToPlay (rate, blockSize);

    juce::MidiBuffer hitAll;
    for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
    {
        auto& pad = processor.pads[(size_t) i];
        processor.loadSampleIntoPad (i, sample.getFile());
        pad.midiNote = 30 + i;
        pad.voices = voices;
        pad.outputBus = i % KovaltoProcessor::numOutputBuses;
        pad.filterCutoff = 4000.0f + 100.0f * (float) i;
        for (int hit = 0; hit < voices; ++hit)
            hitAll.addEvent (juce::MidiMessage::noteOn (1, 30 + i, (juce::uint8) 100), (i + hit * 61) % blockSize);
    }

    benchsupport::renderBlocks (state, processor, hitAll, blockSize, rate, retriggerEveryBlocks);
}
BENCHMARK (BM_OverlappingHits)->ArgNames ({ "voices" })->Arg (8)->Unit (benchmark::kMicrosecond);

// A 32nd-note roll at 180 BPM (a hit every 41.7 ms) on one pad with two-second stereo samples:
// the pad's eight voices all sound, and every hit fades the oldest out.
static void BM_RollOnOnePad (benchmark::State& state)
{
    const juce::TemporaryFile sample (".wav");
    writeWav (sample.getFile(), 2, (int) (2.0 * rate), 4);

    KovaltoProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    processor.loadSampleIntoPad (0, sample.getFile());
    processor.pads[0].filterCutoff = 6000.0f;

    const double framesPerHit = rate * 60.0 / 180.0 / 8.0;
    benchsupport::renderBlocks (state, processor, blockSize, rate, [framesPerHit] (int block, juce::MidiBuffer& midi) {
        const double start = (double) block * blockSize;
        for (double hit = std::ceil (start / framesPerHit) * framesPerHit; hit < start + blockSize; hit += framesPerHit)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), (int) (hit - start));
    });
}
BENCHMARK (BM_RollOnOnePad)->Unit (benchmark::kMicrosecond);

// The default kit's twelve pads sounding through compressor and reverb, with a block of 256
// controller changes (a dense automation lane) against the same block without them: the
// controllers should cost next to nothing.
static void BM_ControllerLane (benchmark::State& state)
{
    const int controllers = (int) state.range (0);
    const juce::TemporaryFile sample (".wav");
    writeWav (sample.getFile(), 2, (int) (2.0 * rate), 5);

    KovaltoProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    for (int i = 0; i < KovaltoProcessor::defaultNumPads; ++i)
    {
        auto& pad = processor.pads[(size_t) i];
        processor.loadSampleIntoPad (i, sample.getFile());
        pad.compressorEnabled = true;
        pad.reverbEnabled = true;
    }

    benchsupport::renderBlocks (state, processor, blockSize, rate, [&processor, controllers] (int block, juce::MidiBuffer& midi) {
        if (block % retriggerEveryBlocks == 0)
            for (int i = 0; i < KovaltoProcessor::defaultNumPads; ++i)
                midi.addEvent (juce::MidiMessage::noteOn (1, processor.pads[(size_t) i].midiNote.load(), (juce::uint8) 100), i);
        for (int c = 0; c < controllers; ++c)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1 + c % 64, (block + c) % 128), c * blockSize / juce::jmax (1, controllers));
    });
}
BENCHMARK (BM_ControllerLane)->ArgNames ({ "controllers" })->Arg (0)->Arg (256)->Unit (benchmark::kMicrosecond);

// Nothing sounding, all 64 pads active and loaded: what an instance costs while a project plays
// elsewhere; with or without host automation changing 20 settings before every block.
static void BM_IdleBlock (benchmark::State& state)
{
    const int parameterChanges = (int) state.range (0);
    const juce::TemporaryFile sample (".wav");
    writeWav (sample.getFile(), 2, 4410, 2);

    KovaltoProcessor processor;
    processor.setNumPads (KovaltoProcessor::maxPads);
    processor.prepareToPlay (rate, blockSize);
    for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
        processor.loadSampleIntoPad (i, sample.getFile());

    benchsupport::changeParameters (processor, automatedSettings, 12, 0);
    benchsupport::renderBlocks (state, processor, {}, blockSize, rate, 0, parameterChanges);
}
BENCHMARK (BM_IdleBlock)->ArgName ("changes")->Arg (0)->Arg (20)->Unit (benchmark::kMicrosecond);

// A velocity-layer folder of 100 one-second stereo WAV files, decoded whole onto one pad.
static void BM_LoadFolderOfHundredFiles (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("kovalto-bench-folder", "", false);
    folder.createDirectory();

    const char* levels[] = { "Ghost", "PP", "P", "MP", "F", "FF" };
    for (int i = 0; i < 100; ++i)
        writeWav (folder.getChildFile (juce::String ("Snare_") + levels[i % 6] + "_" + juce::String (i) + ".wav"),
                  2, (int) rate, 100 + i);

    KovaltoProcessor processor;
    auto& pad = processor.pads[0];

    for (auto _ : state)
        if (! pad.loadLayersFromFolder (folder, processor.formatManager))
            state.SkipWithError ("the folder did not load");

    state.counters["files"] = benchmark::Counter ((double) state.iterations() * 100.0, benchmark::Counter::kIsRate);
    folder.deleteRecursively();
}
BENCHMARK (BM_LoadFolderOfHundredFiles)->Unit (benchmark::kMillisecond);

// One stereo voice's reads alone, in the voice's runs of 64 frames through a two-second sample,
// with the widest vectors this processor has and with those every x86-64 processor has, at a
// ratio of 1.238 (+3.7 semitones: 42 taps) and 2 (+12: 64 taps). "voicesPerCore" is how many
// such voices one core could read in real time at 44.1 kHz.
static void BM_InterpolatorReads (benchmark::State& state)
{
    const auto vectors = state.range (0) == 0 ? SampleInterpolator::Vectors::widest : SampleInterpolator::Vectors::baseline;
    const double ratio = (double) state.range (1) / 1000.0;
    const auto sample = benchsupport::noise (2, (int) (2.0 * rate), rate, 7);
    const float* const source[2] = { sample.getReadPointer (0), sample.getReadPointer (1) };

    SampleInterpolator interpolator (vectors);
    interpolator.setRatio (ratio);
    float left[64], right[64];
    double position = 0.0;
    juce::int64 frames = 0;
    const auto start = benchsupport::threadSeconds();

    for (auto _ : state)
    {
        if (interpolator.readRun (source, sample.getNumSamples(), position, ratio, 64, left, right) < 64)
            position = 0.0;
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
        frames += 64;
    }

    state.counters["voicesPerCore"] = (double) frames / rate / (benchsupport::threadSeconds() - start);
}
BENCHMARK (BM_InterpolatorReads)
    ->ArgNames ({ "baseline", "ratioPerMille" })
    ->Args ({ 0, 1238 })
    ->Args ({ 1, 1238 })
    ->Args ({ 0, 2000 })
    ->Args ({ 1, 2000 })
    ->Args ({ 0, 500 })
    ->Args ({ 1, 500 });

// Making a pad's pitched copy (off the audio thread): seconds of a stereo sample pitched per
// second of one core, at +3.7 and -12 semitones.
static void BM_PitchedCopyMaking (benchmark::State& state)
{
    const auto sample = benchsupport::noise (2, (int) (2.0 * rate), rate, 3);
    const double step = std::pow (2.0, (double) state.range (0) / 10.0 / 12.0);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = benchsupport::threadSeconds();
        benchmark::DoNotOptimize (PitchedCopies::pitched (sample, step).getReadPointer (0));
        seconds += benchsupport::threadSeconds() - start;
    }
    state.counters["sampleSecondsPerSecond"] = (double) state.iterations() * 2.0 / seconds;
}
BENCHMARK (BM_PitchedCopyMaking)->ArgName ("tenthsOfSemitones")->Arg (37)->Arg (-120)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// 64 pads sounding, their samples at the host's rate or converted to it when loaded, played at
// pitch 0 (frame by frame) or transposed (band-limited), all four side by side in one loop so
// they see the same machine load. "realtime" counters as above; "...VsUnpitched" is the cost
// relative to unpitched playback at the host's rate.
static void BM_VoicesAtMatchedAndConvertedRates (benchmark::State& state)
{
    struct Setup
    {
        juce::TemporaryFile sample { ".wav" };
        KovaltoProcessor processor;
        juce::MidiBuffer hitAll;
        double seconds = 0.0;

        Setup (double fileRate, float pitch)
        {
            fixtures::writeWav (sample.getFile(), benchsupport::noise (2, (int) (2.0 * fileRate), fileRate, 5), fileRate, 24);
            processor.setNumPads (KovaltoProcessor::maxPads);
            processor.prepareToPlay (rate, blockSize);
            for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
            {
                auto& pad = processor.pads[(size_t) i];
                processor.loadSampleIntoPad (i, sample.getFile());
                pad.midiNote = i;
                pad.pitch = pitch;
                hitAll.addEvent (juce::MidiMessage::noteOn (1, i, (juce::uint8) 100), i % blockSize);
            }
            processor.makePitchedCopies(); // as they are once the pitch has settled
        }
    };

    Setup unpitched (rate, 0.0f), unpitchedConverted (48000.0, 0.0f), pitched (rate, 3.7f), pitchedConverted (48000.0, 3.7f);
    Setup* const all[] = { &unpitched, &unpitchedConverted, &pitched, &pitchedConverted };

    juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, blockSize);
    juce::MidiBuffer noMidi;
    int block = 0;

    for (auto _ : state)
    {
        const bool hit = block++ % retriggerEveryBlocks == 0;
        for (auto* setup : all)
        {
            const auto start = benchsupport::threadSeconds();
            setup->processor.processBlock (buffer, hit ? setup->hitAll : noMidi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            setup->seconds += benchsupport::threadSeconds() - start;
        }
    }

    const double audioSeconds = (double) state.iterations() * blockSize / rate;
    const std::pair<const char*, const Setup*> named[] = {
        { "unpitched", &unpitched }, { "unpitchedConverted", &unpitchedConverted },
        { "pitched", &pitched }, { "pitchedConverted", &pitchedConverted }
    };
    for (const auto& [name, setup] : named)
    {
        state.counters[std::string (name) + "Realtime"] = audioSeconds / setup->seconds;
        state.counters[std::string (name) + "VsUnpitched"] = setup->seconds / unpitched.seconds;
    }
}
BENCHMARK (BM_VoicesAtMatchedAndConvertedRates)->Unit (benchmark::kMillisecond);

// What transposing costs: a groove (eight pads of stereo half-second hits, sixteenths at 120 BPM,
// kick, snare, hats and toms) and a dense roll (one pad, a hit every 10 ms, all 16 voices
// sounding), each rendered at pitch 0 and with every pad at +3.7 semitones, side by side in one
// loop. "grooveRatio" and "rollRatio" are the transposed run's CPU time over pitch 0's; pitch 0
// copies frames, and so do transposed hits once their pad's pitched copies are made (as they are
// once a pitch has settled; hits with a detune of their own read through the band-limited
// interpolator). "copyMemory" is what the groove kit's copies hold over what its samples hold.
// "grooveStreamedRatio" and "rollStreamedRatio": the same with 2-second samples, which a new
// instance streams from disk, and whose transposed hits read through the interpolator (there are
// no pitched copies of streamed samples).
static void BM_PitchedAgainstPitchZero (benchmark::State& state)
{
    struct Setup
    {
        juce::TemporaryFile sample { ".wav" };
        KovaltoProcessor processor;
        bool roll;
        double seconds = 0.0;

        Setup (bool isRoll, float pitch, double sampleSeconds = 0.5) : roll (isRoll)
        {
            fixtures::writeWav (sample.getFile(), benchsupport::noise (2, (int) (sampleSeconds * rate), rate, 9), rate, 24);
            const int pads = roll ? 1 : 8;
            processor.setNonRealtime (true); // streams wait for the disk reader, as in a bounce
            processor.setNumPads (pads);
            processor.prepareToPlay (rate, blockSize);
            for (int i = 0; i < pads; ++i)
            {
                auto& pad = processor.pads[(size_t) i];
                processor.loadSampleIntoPad (i, sample.getFile());
                pad.midiNote = 36 + i;
                pad.pitch = pitch;
                pad.voices = roll ? 16 : 4;
            }
            processor.makePitchedCopies(); // as they are once the pitch has settled
        }

        void hits (int block, juce::MidiBuffer& midi) const
        {
            const double framesPerHit = roll ? 0.010 * rate : rate * 60.0 / 120.0 / 4.0;
            const double start = (double) block * blockSize;
            for (double at = std::ceil (start / framesPerHit) * framesPerHit; at < start + blockSize; at += framesPerHit)
            {
                const int step = (int) std::lround (at / framesPerHit);
                const int offset = (int) (at - start);
                if (roll)
                {
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), offset);
                    continue;
                }
                midi.addEvent (juce::MidiMessage::noteOn (1, 38 + step % 2, (juce::uint8) 90), offset); // hats
                if (step % 4 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, step % 8 == 0 ? 36 : 37, (juce::uint8) 110), offset);
                if (step % 16 >= 12)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40 + step % 4, (juce::uint8) 100), offset);
            }
        }
    };

    Setup groove (false, 0.0f), groovePitched (false, 3.7f), roll (true, 0.0f), rollPitched (true, 3.7f);
    Setup grooveStreamed (false, 0.0f, 2.0), grooveStreamedPitched (false, 3.7f, 2.0);
    Setup rollStreamed (true, 0.0f, 2.0), rollStreamedPitched (true, 3.7f, 2.0);
    Setup* const all[] = { &groove, &groovePitched, &roll, &rollPitched, &grooveStreamed, &grooveStreamedPitched,
                           &rollStreamed, &rollStreamedPitched };

    juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, blockSize);
    int block = 0;

    for (auto _ : state)
    {
        for (auto* setup : all)
        {
            juce::MidiBuffer midi;
            setup->hits (block, midi);
            const auto start = benchsupport::threadSeconds();
            setup->processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            setup->seconds += benchsupport::threadSeconds() - start;
        }
        ++block;
    }

    std::int64_t copyBytes = 0;
    std::vector<SampleSet::Ptr> sets;
    for (int i = 0; i < groovePitched.processor.getNumPads(); ++i)
    {
        copyBytes += groovePitched.processor.pads[(size_t) i].pitchedCopyBytes();
        sets.push_back (groovePitched.processor.pads[(size_t) i].getSampleSet());
    }
    state.counters["copyMemory"] = (double) copyBytes / (double) KitSampleDecoder::bytesHeldBy (sets);
    state.counters["grooveRatio"] = groovePitched.seconds / groove.seconds;
    state.counters["rollRatio"] = rollPitched.seconds / roll.seconds;
    state.counters["grooveStreamedRatio"] = grooveStreamedPitched.seconds / grooveStreamed.seconds;
    state.counters["rollStreamedRatio"] = rollStreamedPitched.seconds / rollStreamed.seconds;
    if (const auto shown = grooveStreamedPitched.processor.pads[0].getDisplaySample(); shown == nullptr || ! shown->isStreamed())
        state.SkipWithError ("the long samples do not stream");
    state.counters["grooveRealtime"] = (double) state.iterations() * blockSize / rate / groove.seconds;
}
BENCHMARK (BM_PitchedAgainstPitchZero)->Unit (benchmark::kMillisecond);

