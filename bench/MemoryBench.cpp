// What a loaded kit costs in memory: a folder of samples that decode to about 200 MB loaded into
// a pad, as a ratio to the decoded byte count (the files at their own rate, 32-bit floats).
//
// Each sample is held once, at the host's rate: as decoded when the files have the host's rate
// (goal: within 1.1 times the decoded bytes), else converted, so the ratio follows host rate /
// file rate (goal: within 2.2 times; "goal" prints the limit beside the figures).
// "per_host_rate_byte" divides by the bytes the samples take at the host's rate instead: about
// 1.0 whatever the rates, as nothing is held twice.
//
// heap_growth_per_decoded_byte is what the plug-in holds (the allocator's bytes in use);
// rss_growth_per_decoded_byte is what the system sees. A case may reuse pages an earlier case
// freed and the allocator kept, which makes its resident growth look smaller: run one case
// alone for a clean resident figure.
//
// BM_MemoryAfterRateChanges loads at the files' rate and then moves the host to 96 kHz and
// 48 kHz: what is held afterwards is the 48 kHz copy alone.

#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace
{
    double residentBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        long totalPages = 0, residentPages = 0;
        statm >> totalPages >> residentPages;
        return (double) residentPages * (double) sysconf (_SC_PAGESIZE);
    }

    double heapBytesInUse()
    {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd);
    }

    constexpr double megabyte = 1024.0 * 1024.0;

    // 20 stereo files of 1.25 million frames decode to 200 MB of 32-bit floats (100 MB on disk).
    constexpr int files = 20, channels = 2, frames = 1250000;
    constexpr double decodedBytes = (double) files * channels * frames * sizeof (float);

    struct SampleFolder
    {
        fixtures::TempFolder folder;

        explicit SampleFolder (double fileRate)
        {
            const auto signal = fixtures::makeBuffer (channels, frames, [] (int i) { return 0.5f * std::sin (0.001f * (float) i * (float) (i % 97)); });
            for (int f = 0; f < files; ++f)
                fixtures::writeWav (folder.file ("Hit_" + juce::String (f).paddedLeft ('0', 2) + ".wav"), signal, fileRate, 16);
        }
    };

    struct Usage
    {
        double resident = 0.0, heap = 0.0;

        static Usage now() { return { residentBytes(), heapBytesInUse() }; }
    };

    void report (benchmark::State& state, const Usage& before, const Usage& after, double fileRate, double hostRate)
    {
        state.counters["decoded_MB"] = decodedBytes / megabyte;
        state.counters["rss_after_MB"] = after.resident / megabyte;
        state.counters["rss_growth_per_decoded_byte"] = (after.resident - before.resident) / decodedBytes;
        state.counters["heap_growth_per_decoded_byte"] = (after.heap - before.heap) / decodedBytes;
        state.counters["per_host_rate_byte"] = (after.heap - before.heap) / (decodedBytes * hostRate / fileRate);
        state.counters["goal"] = fileRate == hostRate ? 1.1 : 2.2;
    }
}

static void BM_ResidentMemoryOfLoadedFolder (benchmark::State& state)
{
    const auto fileRate = (double) state.range (0), hostRate = (double) state.range (1);
    const SampleFolder samples (fileRate);

    for (auto _ : state)
    {
        auto processor = std::make_unique<KovaltoProcessor>();
        processor->prepareToPlay (hostRate, 512);
        malloc_trim (0); // what the folder's writing freed is not counted against the load
        const auto before = Usage::now();
        processor->loadSampleIntoPad (0, samples.folder.path());
        report (state, before, Usage::now(), fileRate, hostRate);
        benchmark::DoNotOptimize (processor->pads[0].hasSample());
    }
}
BENCHMARK (BM_ResidentMemoryOfLoadedFolder)
    ->ArgNames ({ "fileRate", "hostRate" })
    ->Args ({ 44100, 44100 })
    ->Args ({ 44100, 48000 })
    ->Args ({ 44100, 96000 })
    ->Args ({ 96000, 44100 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

static void BM_MemoryAfterRateChanges (benchmark::State& state)
{
    const SampleFolder samples (44100.0);

    for (auto _ : state)
    {
        auto processor = std::make_unique<KovaltoProcessor>();
        processor->prepareToPlay (44100.0, 512);
        malloc_trim (0);
        const auto before = Usage::now();
        processor->loadSampleIntoPad (0, samples.folder.path());
        for (const double rate : { 96000.0, 48000.0 })
        {
            processor->releaseResources();
            processor->prepareToPlay (rate, 512);
        }
        report (state, before, Usage::now(), 44100.0, 48000.0);
        benchmark::DoNotOptimize (processor->pads[0].hasSample());
    }
}
BENCHMARK (BM_MemoryAfterRateChanges)->Iterations (1)->Unit (benchmark::kMillisecond);
