// Streaming from disk against holding every sample whole, on a synthetic big kit the bench
// writes itself: 64 pads of velocity layers, each a 4 s stereo 48 kHz hit (16-bit WAV).
// KOVALTO_BENCH_STREAM_LAYERS sets the layers per pad (default 2, 256 MB decoded; 8 makes the
// 2 GB kit, which needs 1 GB of free disk and takes minutes to write).
//
// BM_BigKitLoad/stream/hostRate: the load's wall time and the heap the loaded kit holds, as a
// ratio to its decoded size ("held_per_decoded_byte"); streamed, that is the held first parts
// and the rings.
// BM_StreamingVoices/stream: 64 pads x 8 voices sounding at once, rendered at the pace of real
// time (so the reader has the time a host gives it): the audio thread's CPU seconds per second
// of audio ("audio_load"; compare the two cases as a ratio), the reader thread's ("reader_load")
// and the hits cut short (a hit past 512 streaming at once is one).

#include "BenchSupport.h"
#include "pad/DiskStreamer.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <thread>

namespace
{
    constexpr int pads = 64, seconds = 4;
    constexpr double fileRate = 48000.0, megabyte = 1024.0 * 1024.0;

    int layersPerPad()
    {
        const char* set = std::getenv ("KOVALTO_BENCH_STREAM_LAYERS");
        return set != nullptr ? juce::jlimit (1, 16, std::atoi (set)) : 2;
    }

    double heapBytesInUse()
    {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd);
    }

    // The kit's folders, one per pad, written once per run.
    struct BigKit
    {
        fixtures::TempFolder root;
        int layers = layersPerPad();

        BigKit()
        {
            const auto hit = benchsupport::noise (2, (int) fileRate * seconds, fileRate, 5, 0.5f, 1.0);
            for (int p = 0; p < pads; ++p)
            {
                const auto folder = root.file ("Pad" + juce::String (p));
                folder.createDirectory();
                for (int l = 0; l < layers; ++l)
                    fixtures::writeWav (folder.getChildFile ("Hit_v" + juce::String (l + 1) + ".wav"), hit, fileRate, 16);
            }
        }

        juce::File padFolder (int p) const { return root.file ("Pad" + juce::String (p)); }
        double decodedBytes() const { return (double) pads * layers * 2 * fileRate * seconds * sizeof (float); }

        static const BigKit& get()
        {
            static const BigKit kit;
            return kit;
        }
    };

    std::unique_ptr<KovaltoProcessor> loadedProcessor (bool stream, double hostRate, double* loadSeconds = nullptr)
    {
        auto processor = std::make_unique<KovaltoProcessor> (KovaltoProcessor::StartingKit::emptyPads);
        processor->streamSamples = stream;
        processor->setNumPads (pads);
        processor->prepareToPlay (hostRate, 512);
        const auto started = std::chrono::steady_clock::now();
        for (int p = 0; p < pads; ++p)
        {
            processor->loadSampleIntoPad (p, BigKit::get().padFolder (p));
            processor->pads[(size_t) p].midiNote = 24 + p;
        }
        if (loadSeconds != nullptr)
            *loadSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        return processor;
    }

    // CPU seconds of this process's thread named `name` (as the system shortens it).
    double threadCpuSeconds (const juce::String& name)
    {
        double total = 0.0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            if (task.getChildFile ("comm").loadFileAsString().trim() != name)
                continue;
            const auto fields = juce::StringArray::fromTokens (task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), true);
            if (fields.size() > 13)
                total += (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
        }
        return total;
    }
}

static void BM_BigKitLoad (benchmark::State& state)
{
    const bool stream = state.range (0) != 0;
    const double hostRate = (double) state.range (1);
    const auto& kit = BigKit::get();

    for (auto _ : state)
    {
        const double before = heapBytesInUse();
        double loadSeconds = 0.0;
        auto processor = loadedProcessor (stream, hostRate, &loadSeconds);
        state.counters["load_s"] = loadSeconds;
        state.counters["held_MB"] = (heapBytesInUse() - before) / megabyte;
        state.counters["held_per_decoded_byte"] = (heapBytesInUse() - before) / kit.decodedBytes();
        state.counters["decoded_MB"] = kit.decodedBytes() / megabyte;
    }
}
BENCHMARK (BM_BigKitLoad)->ArgsProduct ({ { 0, 1 }, { 44100, 48000 } })->Iterations (1)->Unit (benchmark::kSecond);

static void BM_StreamingVoices (benchmark::State& state)
{
    const bool stream = state.range (0) != 0;
    constexpr double rate = 48000.0;
    constexpr int block = 512, voices = 8;
    auto processor = loadedProcessor (stream, rate);
    for (auto& pad : processor->pads)
        pad.voices = voices;

    juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, block);
    juce::MidiBuffer midi;
    midi.ensureSize (16384);
    const auto blockTime = std::chrono::duration<double> (block / rate);

    for (auto _ : state)
    {
        // Every pad hit every 0.55 s: 8 overlapping 4 s hits each once they have built up, none
        // cut for a ninth.
        const int blocks = (int) (rate * 10.0 / block);
        double audioCpu = 0.0;
        const double readerBefore = threadCpuSeconds (DiskStreamer::threadName);
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (b % (int) (0.55 * rate / block) == 0)
                for (int p = 0; p < pads; ++p)
                    midi.addEvent (juce::MidiMessage::noteOn (1, processor->pads[(size_t) p].midiNote.load(), (juce::uint8) (30 + (p * 7 + b) % 97)), p % block);
            const double started = benchsupport::threadSeconds();
            processor->processBlock (buffer, midi);
            audioCpu += benchsupport::threadSeconds() - started;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
            std::this_thread::sleep_until (next);
        }
        const double audioSeconds = blocks * block / rate;
        state.counters["audio_load"] = audioCpu / audioSeconds;
        state.counters["reader_load"] = (threadCpuSeconds (DiskStreamer::threadName) - readerBefore) / audioSeconds;
        state.counters["cut_short"] = (double) processor->streamUnderruns();
    }
}
BENCHMARK (BM_StreamingVoices)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kSecond);
