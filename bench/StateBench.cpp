#include "engine/KovaltoProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

// Restoring a host state whose pad names a velocity-layer folder of 100 one-second stereo files,
// against decoding the same files alone with JUCE's readers.
//   decode_s: every file into its own buffer, all kept until the last is read, as a load must
//             (35 MB written to memory); ratio = restore_s / decode_s, near 1 when the restore adds
//             nothing worth mentioning to the decoding it cannot avoid.
//   decode_hot_s: every file into one reused buffer, which stays in cache and needs no new pages:
//             a lower bound no loader that keeps its samples can reach; ratio_hot compares with it.

namespace
{
    constexpr double rate = 44100.0;
    constexpr int numFiles = 100;

    enum class Format { wav, flac };

    // One folder per format, written once per run and deleted with the program.
    class SampleFolder
    {
    public:
        explicit SampleFolder (Format format)
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("kovalto-state-bench", "", false))
        {
            folder.createDirectory();
            const char* levels[] = { "Ghost", "PP", "P", "MP", "F", "FF" };
            const auto extension = format == Format::wav ? ".wav" : ".flac";

            for (int i = 0; i < numFiles; ++i)
                write (folder.getChildFile (juce::String ("Snare_") + levels[i % 6] + "_" + juce::String (i) + extension),
                       format, 100 + i);
        }

        ~SampleFolder() { folder.deleteRecursively(); }

        const juce::File folder;

    private:
        static void write (const juce::File& file, Format format, int seed)
        {
            // A decaying noise burst: drum-like, so FLAC compresses it about as it would a real hit.
            juce::AudioBuffer<float> audio (2, (int) rate);
            juce::Random random (seed);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    audio.setSample (c, i, 0.8f * std::exp (-6.0f * (float) i / (float) rate) * (random.nextFloat() * 2.0f - 1.0f));

            std::unique_ptr<juce::AudioFormat> audioFormat;
            if (format == Format::wav)
                audioFormat = std::make_unique<juce::WavAudioFormat>();
            else
                audioFormat = std::make_unique<juce::FlacAudioFormat>();

            std::unique_ptr<juce::AudioFormatWriter> writer (
                audioFormat->createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
    };

    const SampleFolder& sampleFolder (Format format)
    {
        static const SampleFolder wav (Format::wav), flac (Format::flac);
        return format == Format::wav ? wav : flac;
    }

    // What loading cannot avoid: open every file and read all of it into memory.
    void decodeAlone (const juce::File& folder, juce::AudioFormatManager& formatManager, bool keepEveryBuffer)
    {
        std::vector<std::unique_ptr<juce::AudioBuffer<float>>> buffers;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
            if (buffers.empty() || keepEveryBuffer)
                buffers.push_back (std::make_unique<juce::AudioBuffer<float>>());

            auto& audio = *buffers.back();
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples, false, false, true);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            benchmark::DoNotOptimize (audio.getReadPointer (0));
        }
    }

    double secondsOf (const std::function<void()>& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
}

static void BM_RestoreStateNamingFolder (benchmark::State& state)
{
    const auto& folder = sampleFolder (state.range (0) == 0 ? Format::wav : Format::flac).folder;

    KovaltoProcessor source;
    source.loadSampleIntoPad (0, folder);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    KovaltoProcessor processor;
    processor.prepareToPlay (rate, 512);
    double restoreSeconds = 0.0, decodeSeconds = 0.0, hotDecodeSeconds = 0.0;

    for (auto _ : state)
    {
        const auto restore = secondsOf ([&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); });
        state.SetIterationTime (restore);
        restoreSeconds += restore;
        decodeSeconds += secondsOf ([&] { decodeAlone (folder, processor.formatManager, true); });
        hotDecodeSeconds += secondsOf ([&] { decodeAlone (folder, processor.formatManager, false); });
    }

    if (processor.pads[0].getSampleSet() == nullptr || processor.pads[0].getSampleSet()->layers.size() != 6)
        state.SkipWithError ("the folder did not load as six layers");

    state.counters["restore_s"] = benchmark::Counter (restoreSeconds, benchmark::Counter::kAvgIterations);
    state.counters["decode_s"] = benchmark::Counter (decodeSeconds, benchmark::Counter::kAvgIterations);
    state.counters["decode_hot_s"] = benchmark::Counter (hotDecodeSeconds, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = restoreSeconds / decodeSeconds;
    state.counters["ratio_hot"] = restoreSeconds / hotDecodeSeconds;
}
BENCHMARK (BM_RestoreStateNamingFolder)
    ->ArgName ("flac")
    ->Arg (0)
    ->Arg (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
