#include "formats/HydrogenArchive.h"
#include "render/MidiEventList.h"
#include "support/TarFixtures.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>

// The renderer's bounds on what strangers send.
//   MidiFeedOneTick: 100,000 notes on one tick handed to the block that plays them (the framework's
//             own insertion made this half a minute).
//   RefuseTooManyEntries: an archive of one entry more than the limit, unpacked until refused
//             and cleaned away.

namespace
{
    void MidiFeedOneTick (benchmark::State& state)
    {
        juce::MidiFile file;
        juce::MidiMessageSequence track;
        for (int i = 0; i < 100000; ++i)
            track.addEvent (juce::MidiMessage::noteOn (10, 36 + i % 12, (juce::uint8) 100), 0.0);
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        const auto list = MidiEventList::fromMidiFile (file, 48000.0);

        juce::MidiBuffer block;
        for (auto _ : state)
        {
            block.clear();
            size_t cursor = 0;
            list.fillBlock (block, 0, 512, cursor);
            benchmark::DoNotOptimize (block.getNumEvents());
        }
        state.counters["events"] = (double) block.getNumEvents();
    }

    void RefuseTooManyEntries (benchmark::State& state)
    {
        std::vector<fixtures::TarEntry> entries { { "Kit/drumkit.xml", "<drumkit_info/>" } };
        for (int i = 0; i < HydrogenArchive::maxEntries; ++i)
            entries.push_back ({ "Kit/" + juce::String (i) + ".wav", "x" });
        const auto archive = fixtures::makeTarGz (entries);
        fixtures::TempFolder folder;

        for (auto _ : state)
        {
            const auto result = HydrogenArchive::unpack (archive.getData(), archive.getSize(), folder.file ("Kits"), "many.h2drumkit");
            if (result.succeeded() || ! result.error.contains ("more than"))
                state.SkipWithError ("the archive was not refused for its entries");
        }
    }
}

BENCHMARK (MidiFeedOneTick)->Unit (benchmark::kMillisecond);
BENCHMARK (RefuseTooManyEntries)->Unit (benchmark::kMillisecond)->Iterations (3);
