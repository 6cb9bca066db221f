// What refusing a hostile kit costs: an SFZ kit of a million regions (ten included files of
// 100,000 each), the 42-line SFZ of nested definitions, and a sparse WAV claiming 2 GiB of audio
// it does not store. Each reports the seconds to the refusal and "peak_MB", the process's peak
// resident memory above where it stood before (VmHWM, reset through /proc/self/clear_refs).

#include "BenchSupport.h"

#include "formats/SfzKitReader.h"
#include "pad/LoadedSample.h"
#include "support/AudioFileBytes.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unistd.h>

namespace
{
    // Runs `work` once per iteration and reports its seconds and its peak memory above the start.
    template <typename Work>
    void measureRefusal (benchmark::State& state, Work&& work)
    {
        double seconds = 0.0, peakMB = 0.0;
        for (auto _ : state)
        {
            benchsupport::restartPeakMemory();
            const auto before = benchsupport::statusKilobytes ("VmRSS:");
            const auto start = std::chrono::steady_clock::now();
            const bool refused = work();
            seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            peakMB = (benchsupport::statusKilobytes ("VmHWM:") - before) / 1024.0;
            if (! refused)
                state.SkipWithError ("the input was not refused");
        }
        state.counters["seconds"] = seconds;
        state.counters["peak_MB"] = peakMB;
    }
}

static void BM_RefuseMillionRegionSfz (benchmark::State& state)
{
    fixtures::TempFolder folder;
    std::string part, kit;
    for (int i = 0; i < 100000; ++i)
        part += "<region> key=" + std::to_string (36 + i % 24) + " sample=k.wav\n";
    for (int i = 0; i < 10; ++i)
    {
        const auto name = "part" + std::to_string (i) + ".sfz";
        const auto text = part + "// " + name + "\n";
        folder.file (name).replaceWithData (text.data(), text.size());
        kit += "#include \"" + name + "\"\n";
    }
    folder.file ("kit.sfz").replaceWithText (kit);
    fixtures::writeWav (folder.file ("k.wav"), fixtures::constant (1, 16, 0.5f));

    measureRefusal (state, [&] { return ! SfzKitReader::read (folder.file ("kit.sfz")).succeeded(); });
}
BENCHMARK (BM_RefuseMillionRegionSfz)->Iterations (1)->Unit (benchmark::kMillisecond);

static void BM_RefuseNestedDefinitionSfz (benchmark::State& state)
{
    fixtures::TempFolder folder;
    juce::String text = "#define $L0 0123456789\n";
    for (int i = 1; i <= 40; ++i)
        text << "#define $L" << i << " $L" << (i - 1) << "$L" << (i - 1) << "\n";
    text << "<region> key=36 sample=$L40.wav\n";
    folder.file ("kit.sfz").replaceWithText (text);

    measureRefusal (state, [&] { return ! SfzKitReader::read (folder.file ("kit.sfz")).succeeded(); });
}
BENCHMARK (BM_RefuseNestedDefinitionSfz)->Iterations (1)->Unit (benchmark::kMillisecond);

static void BM_RefuseSparseWavClaimingTwoGiB (benchmark::State& state)
{
    fixtures::TempFolder folder;
    constexpr juce::uint32 claimed = 0x80000000u - 64;
    const fixtures::PcmFormat format { 2, 44100, 16 };
    const auto held = fixtures::pcmBytes (format, 1000, false, [] (int, int) { return 0.25f; });
    const auto file = fixtures::writeBytes (folder.file ("sparse.wav"), fixtures::wavFile (format, held, claimed));
    if (::truncate (file.getFullPathName().toRawUTF8(), (off_t) file.getSize() + (off_t) claimed) != 0)
        state.SkipWithError ("cannot make a sparse file here");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    measureRefusal (state, [&] { return LoadedSample::decode (file, formats) == nullptr; });
}
BENCHMARK (BM_RefuseSparseWavClaimingTwoGiB)->Iterations (1)->Unit (benchmark::kMillisecond);
