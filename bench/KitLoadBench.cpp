// Loading an installed Hydrogen kit (Debian's hydrogen-drumkits): its files decoded on a pool of
// threads against a single-threaded decode of the same files, and the peak memory of the
// parallel load as a ratio to the decoded sample bytes (1.0: nothing held twice).
//
// The kit's sample list comes from its drumkit.xml through the plug-in's own Hydrogen reader, so
// the bench decodes exactly the files a LOAD KIT would.
//
// BM_LoadHydrogenKitIntoProcessor times the whole LOAD KIT in a prepared processor: decoding,
// conversion to the host's rate where the files have another, and publication to the pads.
// ForzeeStereo's files are at 48 kHz and The Black Pearl's at 44.1 kHz, so each kit is loaded
// once at its own rate and once converted; "converted_per_native" is what the conversion adds.
//
// BM_ConvertKitWhileDecoding compares two ways to bring a kit to another rate: each file
// converted by the thread that reads it, as it reads it (what a load does), against the files
// decoded on the same pool and then converted one set after another on the calling thread.

#include "BenchSupport.h"

#include "engine/DecodingThreads.h"
#include "engine/KitSampleDecoder.h"
#include "engine/KovaltoProcessor.h"
#include "formats/HydrogenKitReader.h"
#include "pad/SampleRateConverter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>

namespace
{
    const juce::File hydrogenKits ("/usr/share/hydrogen/data/drumkits");

    std::vector<KitSampleSource> samplesOfKit (const juce::File& kitFolder)
    {
        std::vector<KitSampleSource> sources;
        const auto read = HydrogenKitReader::read (kitFolder.getChildFile ("drumkit.xml"));

        for (const auto& pad : read.kit.pads)
            if (! pad.sample.isEmpty())
                sources.push_back (pad.sample);

        return sources;
    }

    // Skips the benchmark when the kit is not installed, and returns no samples then.
    std::vector<KitSampleSource> samplesOfInstalledKit (benchmark::State& state, const char* kitName)
    {
        const auto folder = hydrogenKits.getChildFile (kitName);
        auto sources = samplesOfKit (folder);

        if (sources.empty())
            state.SkipWithError ((folder.getFullPathName() + " is not installed").toRawUTF8());

        return sources;
    }

    template <typename Work>
    double secondsFor (Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    double decodedBytes (const std::vector<KitSampleDecoder::Result>& results)
    {
        double bytes = 0.0;
        for (const auto& result : results)
            if (result.set != nullptr)
                for (const auto* layer : result.set->layers)
                    for (const auto* sample : layer->samples)
                        bytes += (double) sample->buffer.getNumChannels() * sample->getNumFrames() * sizeof (float);
        return bytes;
    }

    // Freed sample memory goes back to the system first, so the next load cannot reuse pages
    // that are already resident and look cheaper than it is.
    void restartPeakMemory()
    {
        malloc_trim (0);
        benchsupport::restartPeakMemory();
    }

    void warmPageCache (const std::vector<KitSampleSource>& sources)
    {
        std::vector<char> chunk (1 << 16);
        for (const auto& source : sources)
            for (const auto& layer : source.layers)
                for (const auto& sample : layer.samples)
                {
                    juce::FileInputStream in (sample.path);
                    while (in.openedOk() && in.read (chunk.data(), (int) chunk.size()) > 0)
                    {
                    }
                }
    }

    constexpr double megabyte = 1024.0 * 1024.0;

    struct Load
    {
        double seconds = 0.0, decodedBytes = 0.0, peakGrowthBytes = 0.0;
    };

    Load load (const std::vector<KitSampleSource>& sources, const std::shared_ptr<juce::AudioFormatManager>& formats, int threads)
    {
        restartPeakMemory();
        const double residentBefore = benchsupport::statusKilobytes ("VmRSS:") * 1024.0;
        std::vector<KitSampleDecoder::Result> results;
        const auto seconds = secondsFor ([&] { results = KitSampleDecoder::decode (sources, formats, nullptr, threads); });
        return { seconds, decodedBytes (results), benchsupport::statusKilobytes ("VmHWM:") * 1024.0 - residentBefore };
    }
}

static void BM_LoadHydrogenKit (benchmark::State& state, const char* kitName)
{
    const auto sources = samplesOfInstalledKit (state, kitName);

    if (sources.empty())
        return;

    const auto formats = std::make_shared<juce::AudioFormatManager>();
    formats->registerBasicFormats();
    warmPageCache (sources); // so that every timing decodes from memory
    const juce::SharedResourcePointer<DecodingThreads> threadsAsAPluginHoldsThem; // made once, as in a host

    // Memory first, before any decode has left freed sample memory in the heap to reuse.
    const auto firstLoad = load (sources, formats, 0);
    Load single, parallel;

    for (auto _ : state)
    {
        // The best of three runs of each.
        single.seconds = parallel.seconds = 1.0e9;
        for (int run = 0; run < 3; ++run)
        {
            const auto s = load (sources, formats, 1);
            const auto p = load (sources, formats, 0);
            single = s.seconds < single.seconds ? s : single;
            parallel = p.seconds < parallel.seconds ? p : parallel;
        }
    }

    int files = 0;
    for (const auto& source : sources)
        for (const auto& layer : source.layers)
            files += (int) layer.samples.size();

    state.counters["files"] = files;
    state.counters["threads"] = juce::SystemStats::getNumCpus();
    state.counters["decoded_MB"] = parallel.decodedBytes / megabyte;
    state.counters["single_ms"] = single.seconds * 1000.0;
    state.counters["parallel_ms"] = parallel.seconds * 1000.0;
    state.counters["speedup"] = single.seconds / parallel.seconds;
    state.counters["peak_per_decoded_byte"] = firstLoad.peakGrowthBytes / firstLoad.decodedBytes;
}
BENCHMARK_CAPTURE (BM_LoadHydrogenKit, ForzeeStereo, "ForzeeStereo")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_LoadHydrogenKit, GMRockKit, "GMRockKit")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_LoadHydrogenKit, TheBlackPearl, "The Black Pearl 1.0")->Iterations (1)->Unit (benchmark::kMillisecond);

namespace
{
    // The best of three LOAD KITs into a processor prepared at `hostRate`, each into a new
    // processor so that every pad decodes again.
    double secondsToLoadInto (const juce::File& kitFile, double hostRate)
    {
        double best = 1.0e9;
        for (int run = 0; run < 3; ++run)
        {
            auto processor = std::make_unique<KovaltoProcessor>();
            processor->prepareToPlay (hostRate, 512);
            restartPeakMemory();
            bool loaded = false;
            const auto seconds = secondsFor ([&] { loaded = processor->loadKit (kitFile); });
            if (! loaded)
                return -1.0;
            best = std::min (best, seconds);
        }
        return best;
    }
}

static void BM_LoadHydrogenKitIntoProcessor (benchmark::State& state, const char* kitName, double fileRate)
{
    const auto sources = samplesOfInstalledKit (state, kitName);

    if (sources.empty())
        return;

    warmPageCache (sources);
    const double otherRate = fileRate == 44100.0 ? 48000.0 : 44100.0;
    double native = 0.0, converted = 0.0;

    for (auto _ : state)
    {
        const auto kitFile = hydrogenKits.getChildFile (kitName).getChildFile ("drumkit.xml");
        native = secondsToLoadInto (kitFile, fileRate);
        converted = secondsToLoadInto (kitFile, otherRate);
    }

    if (native < 0.0 || converted < 0.0)
    {
        state.SkipWithError ("the kit did not load");
        return;
    }

    state.counters["file_rate"] = fileRate;
    state.counters["host_rate_converted"] = otherRate;
    state.counters["native_ms"] = native * 1000.0;
    state.counters["converted_ms"] = converted * 1000.0;
    state.counters["converted_per_native"] = converted / native;
}
BENCHMARK_CAPTURE (BM_LoadHydrogenKitIntoProcessor, ForzeeStereo, "ForzeeStereo", 48000.0)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_LoadHydrogenKitIntoProcessor, TheBlackPearl, "The Black Pearl 1.0", 44100.0)->Iterations (1)->Unit (benchmark::kMillisecond);

static void BM_ConvertKitWhileDecoding (benchmark::State& state, const char* kitName, double hostRate)
{
    const auto sources = samplesOfInstalledKit (state, kitName);

    if (sources.empty())
        return;

    const auto formats = std::make_shared<juce::AudioFormatManager>();
    formats->registerBasicFormats();
    warmPageCache (sources);

    double whileDecoding = 1.0e9, afterwards = 1.0e9;
    for (auto _ : state)
    {
        // The best of three runs of each, taken in turns so that both see the same machine.
        for (int run = 0; run < 3; ++run)
        {
            whileDecoding = std::min (whileDecoding, secondsFor ([&] {
                benchmark::DoNotOptimize (KitSampleDecoder::decode (sources, formats, nullptr, 0, hostRate));
            }));
            afterwards = std::min (afterwards, secondsFor ([&] {
                auto results = KitSampleDecoder::decode (sources, formats);
                for (auto& result : results)
                    result.set = SampleRateConverter::toRate (result.set, hostRate);
                benchmark::DoNotOptimize (results);
            }));
        }
    }

    state.counters["host_rate"] = hostRate;
    state.counters["while_decoding_ms"] = whileDecoding * 1000.0;
    state.counters["converted_afterwards_ms"] = afterwards * 1000.0;
    state.counters["speedup"] = afterwards / whileDecoding;
}
BENCHMARK_CAPTURE (BM_ConvertKitWhileDecoding, ForzeeStereo, "ForzeeStereo", 44100.0)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_ConvertKitWhileDecoding, TheBlackPearl, "The Black Pearl 1.0", 48000.0)->Iterations (1)->Unit (benchmark::kMillisecond);
