// What a loaded kit costs in memory: resident memory before and after loading a folder of samples
// that decode to about 200 MB, as a ratio to the decoded byte count. A ratio near 1.0 means each
// sample is held once, as its decoded float buffer, with no second copy. The files are at
// 44.1 kHz; in a 48 kHz host each is converted once and kept beside its decoded original, so the
// ratio there is about 1 + 48 / 44.1.

#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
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

    constexpr double megabyte = 1024.0 * 1024.0;
}

static void BM_ResidentMemoryOfLoadedFolder (benchmark::State& state)
{
    // 20 stereo files of 1.25 million frames decode to 200 MB of 32-bit floats (100 MB on disk).
    constexpr int files = 20, channels = 2, frames = 1250000;
    const double decodedBytes = (double) files * channels * frames * sizeof (float);

    fixtures::TempFolder folder;
    {
        const auto signal = fixtures::makeBuffer (channels, frames, [] (int i) { return 0.5f * std::sin (0.001f * (float) i * (float) (i % 97)); });
        for (int f = 0; f < files; ++f)
            fixtures::writeWav (folder.file ("Hit_" + juce::String (f).paddedLeft ('0', 2) + ".wav"), signal, 44100.0, 16);
    }

    for (auto _ : state)
    {
        auto processor = std::make_unique<KovaltoProcessor>();
        processor->prepareToPlay ((double) state.range (0), 512);
        const double before = residentBytes();
        processor->pads[0].loadLayersFromFolder (folder.path(), processor->formatManager);
        const double after = residentBytes();

        state.counters["decoded_MB"] = decodedBytes / megabyte;
        state.counters["rss_before_MB"] = before / megabyte;
        state.counters["rss_after_MB"] = after / megabyte;
        state.counters["rss_growth_per_decoded_byte"] = (after - before) / decodedBytes;
        benchmark::DoNotOptimize (processor->pads[0].hasSample());
    }
}
BENCHMARK (BM_ResidentMemoryOfLoadedFolder)
    ->ArgName ("hostRate")
    ->Arg (44100)
    ->Arg (48000)
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
