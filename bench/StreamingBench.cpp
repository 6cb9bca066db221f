// Streaming from disk against holding every sample whole, on Debian's ForzeeStereo kit
// (hydrogen-drumkits: 124 files at 48 kHz) and on a synthetic big kit the bench writes itself:
// 64 pads of velocity layers, each a 4 s stereo 48 kHz hit (16-bit WAV).
// KOVALTO_BENCH_STREAM_LAYERS sets the synthetic kit's layers per pad (default 2, 187.5 MiB
// decoded; 8 makes the 750 MiB kit, which needs 400 MB of free disk and takes a while to write).
//
// BM_KitLoad/kit/stream/rate (kit 0: synthetic, 1: ForzeeStereo; its files read once before,
// so the page cache holds them): the whole kit loaded into a processor prepared at the host's
// rate, as one kit load. "load_s" is its wall time; "resident_MB" the memory it added (resident,
// as the system sees it: held parts, or whole samples, with what the load left in the
// allocator); "peak_MB" the most it added at any time during the load, and "peak_per_resident"
// their ratio (goal: within 1.1); "decoded_MB" the kit decoded whole at its files' rates.
// bench/streaming-figures.sh runs each case in a process of its own, for resident figures no
// earlier case has touched.
// BM_StreamingVoices/stream/rate: 64 pads x 8 voices sounding at once, rendered at the pace of
// real time (so the reader has the time a host gives it), in a host at the files' 48 kHz or at
// 44.1 kHz (where the reader converts what it streams): the audio thread's CPU seconds per second
// of audio ("audio_load"; compare the two cases as a ratio), the reader thread's ("reader_load"),
// the hits cut short (a hit past 640 streaming at once is one) and what is resident afterwards
// against before the kit loaded ("resident_MB": the held parts and the rings the voices used).

#include "BenchSupport.h"
#include "pad/DiskStreamer.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <set>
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

    const juce::File forzeeStereo ("/usr/share/hydrogen/data/drumkits/ForzeeStereo/drumkit.xml");

    double residentBytes() { return benchsupport::statusKilobytes ("VmRSS:") * 1024.0; }

    // Reads every file of `folder` once, so each case finds the kit in the page cache.
    void warmPageCache (const juce::File& folder)
    {
        std::vector<char> chunk (1 << 16);
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
        {
            juce::FileInputStream in (file);
            while (in.openedOk() && in.read (chunk.data(), (int) chunk.size()) > 0)
            {
            }
        }
    }

    // The kit's files decoded whole at their own rates, from their headers.
    double decodedBytesOf (const KovaltoProcessor& processor)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::set<juce::String> counted;
        double bytes = 0.0;
        for (const auto& pad : processor.pads)
            if (const auto set = pad.getSampleSet())
                for (const auto* layer : set->layers)
                    for (const auto* sample : layer->samples)
                        if (counted.insert (sample->file.getFullPathName()).second)
                            bytes += (double) LoadedSample::bytesToDecode (sample->file, formats, 0.0);
        return bytes;
    }

    // A processor prepared at `hostRate`, the kit (0: synthetic, 1: ForzeeStereo) loaded into
    // it as one kit; false when ForzeeStereo is not installed.
    bool loadKit (KovaltoProcessor& processor, int kit, double* loadSeconds = nullptr)
    {
        const auto started = std::chrono::steady_clock::now();
        bool loaded = false;
        if (kit == 1)
        {
            loaded = processor.loadKit (forzeeStereo);
        }
        else
        {
            auto description = processor.describeKit();
            description.numPads = pads;
            for (int p = 0; p < pads; ++p)
            {
                description.pads[(size_t) p].sample = {};
                description.pads[(size_t) p].sample.path = BigKit::get().padFolder (p);
                description.pads[(size_t) p].midiNote = 24 + p;
            }
            loaded = processor.applyKit (description, KovaltoProcessor::FailedSamples::failTheLoadWhenNoneLoads).applied();
        }
        if (loadSeconds != nullptr)
            *loadSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        return loaded;
    }

    std::unique_ptr<KovaltoProcessor> preparedProcessor (bool stream, double hostRate)
    {
        auto processor = std::make_unique<KovaltoProcessor> (KovaltoProcessor::StartingKit::emptyPads);
        processor->streamSamples = stream;
        processor->prepareToPlay (hostRate, 512);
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

static void BM_KitLoad (benchmark::State& state)
{
    const int kit = (int) state.range (0);
    const bool stream = state.range (1) != 0;
    const double hostRate = (double) state.range (2);
    warmPageCache (kit == 1 ? forzeeStereo.getParentDirectory() : BigKit::get().root.path());

    for (auto _ : state)
    {
        auto processor = preparedProcessor (stream, hostRate);
        malloc_trim (0);
        const double before = residentBytes();
        benchsupport::restartPeakMemory();
        double loadSeconds = 0.0;
        if (! loadKit (*processor, kit, &loadSeconds))
        {
            state.SkipWithError ((forzeeStereo.getFullPathName() + " is not installed (hydrogen-drumkits)").toRawUTF8());
            return;
        }
        const double peak = benchsupport::statusKilobytes ("VmHWM:") * 1024.0 - before;
        const double resident = residentBytes() - before;
        state.counters["load_s"] = loadSeconds;
        state.counters["resident_MB"] = resident / megabyte;
        state.counters["peak_MB"] = peak / megabyte;
        state.counters["peak_per_resident"] = peak / resident;
        state.counters["decoded_MB"] = decodedBytesOf (*processor) / megabyte;
    }
}
BENCHMARK (BM_KitLoad)->ArgNames ({ "kit", "stream", "rate" })->ArgsProduct ({ { 0, 1 }, { 0, 1 }, { 44100, 48000 } })->Iterations (1)->Unit (benchmark::kSecond);

static void BM_StreamingVoices (benchmark::State& state)
{
    const bool stream = state.range (0) != 0;
    const double rate = (double) state.range (1);
    constexpr int block = 512, voices = 8;
    auto processor = preparedProcessor (stream, rate);
    malloc_trim (0);
    const double residentBefore = residentBytes();
    loadKit (*processor, 0);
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
        state.counters["resident_MB"] = (residentBytes() - residentBefore) / megabyte;
    }
}
BENCHMARK (BM_StreamingVoices)->ArgNames ({ "stream", "rate" })->ArgsProduct ({ { 0, 1 }, { 48000, 44100 } })->Iterations (1)->Unit (benchmark::kSecond);
