#include "editor/KovaltoEditor.h"
#include "engine/KovaltoProcessor.h"
#include "BenchSupport.h"
#include "support/WavFixtures.h"

#include <benchmark/benchmark.h>

// The window at 960 x 600 with the pad settings strip and twelve pads (the default kit) or a
// full bank of sixteen holding two-second samples. One refresh tick: the timer's work, then
// painting what it marked dirty the way the window's peer paints a dirty region. Reported in ms
// per tick. The timer repaints the two meters on every tick and a tile when its pad starts or
// stops playing or shows another sample: the busy tick has every tile change, the idle one none.

namespace
{
    constexpr double rate = 44100.0;

    juce::File writeDecayingNoise (const juce::File& file)
    {
        return fixtures::writeWav (file, benchsupport::noise (2, (int) (2.0 * rate), rate, 3, 1.0f, 3.0), rate, 24);
    }

    struct LoadedWindow
    {
        explicit LoadedWindow (int numPads = KovaltoProcessor::defaultNumPads)
        {
            writeDecayingNoise (sample.getFile());
            processor.prepareToPlay (rate, 512);
            processor.setNumPads (numPads);
            for (int i = 0; i < processor.getNumPads(); ++i)
                processor.loadSampleIntoPad (i, sample.getFile());

            processor.pads[0].compressorEnabled = true;
            processor.pads[0].compressorGainReduction = -8.0f;
            processor.levelLeft = 0.5f;
            processor.levelRight = 0.4f;

            editor = std::make_unique<KovaltoEditor> (processor);
            editor->stopTimer(); // the benchmark ticks it
        }

        // What one tick leaves to repaint, in window coordinates.
        juce::RectangleList<int> dirtyRegion (bool withTiles) const
        {
            juce::RectangleList<int> dirty;
            if (withTiles)
                for (auto* tile : editor->padComponents)
                    dirty.add (tile->getBounds());
            dirty.add (editor->fxPanel.meterBounds + editor->fxPanel.getPosition());
            dirty.add (editor->masterPanel.levelMeter.getBounds() + editor->masterPanel.getPosition());
            return dirty;
        }

        const juce::TemporaryFile sample { ".wav" };
        KovaltoProcessor processor;
        std::unique_ptr<KovaltoEditor> editor;
        juce::Image image { juce::Image::ARGB, 960, 600, true };
    };
}

static void BM_EditorRefreshTick (benchmark::State& state)
{
    const bool busy = state.range (0) != 0;
    LoadedWindow window ((int) state.range (1));
    const auto dirty = window.dirtyRegion (busy);
    bool playing = false;

    for (auto _ : state)
    {
        if (busy)
        {
            // Every pad starts or stops sounding: what the audio thread would have flagged.
            playing = ! playing;
            for (int i = 0; i < window.processor.getNumPads(); ++i)
                window.processor.pads[(size_t) i].playing = playing;
        }

        window.editor->timerCallback();
        juce::Graphics g (window.image);
        g.reduceClipRegion (dirty);
        window.editor->paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_EditorRefreshTick)->ArgNames ({ "allTilesChanged", "pads" })
    ->Args ({ 1, 12 })->Args ({ 0, 12 })->Args ({ 1, 16 })->Args ({ 0, 16 })->Unit (benchmark::kMillisecond);

// For comparison: the whole window, as after a resize.
static void BM_EditorFullPaint (benchmark::State& state)
{
    LoadedWindow window ((int) state.range (0));

    for (auto _ : state)
    {
        juce::Graphics g (window.image);
        window.editor->paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_EditorFullPaint)->ArgName ("pads")->Arg (12)->Arg (16)->Unit (benchmark::kMillisecond);

// Clicking between two pads: both tiles draw their kept layers anew, and the sample editor and
// effects panels show the other pad.
static void BM_EditorSelectionChange (benchmark::State& state)
{
    LoadedWindow window;
    auto& editor = *window.editor;
    juce::RectangleList<int> dirty;
    dirty.add (editor.padComponents[0]->getBounds());
    dirty.add (editor.padComponents[1]->getBounds());
    dirty.add (editor.sampleEditorPanel.getBounds());
    dirty.add (editor.fxPanel.getBounds());
    int next = 1;

    for (auto _ : state)
    {
        editor.selectPad (next);
        next = 1 - next;
        juce::Graphics g (window.image);
        g.reduceClipRegion (dirty);
        editor.paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_EditorSelectionChange)->Unit (benchmark::kMillisecond);

// The edit history's look at the kit on each tick, when nothing changed: describing all 64 pads
// and comparing them with the last look. Each pad holds an explicit list of eight layers of
// four round-robin samples (names only: nothing is decoded), as a large imported kit does.
// Reported in microseconds per tick.
static void BM_EditHistoryLook (benchmark::State& state)
{
    KovaltoProcessor processor;
    processor.setNumPads (KovaltoProcessor::maxPads);

    for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
    {
        KitSampleSource source;
        for (int layer = 0; layer < 8; ++layer)
        {
            KitLayerDescription description { (float) layer / 8.0f, (float) (layer + 1) / 8.0f, {} };
            for (int take = 0; take < 4; ++take)
                description.samples.push_back ({ juce::File ("/kits/big/pad" + juce::String (i) + "/v" + juce::String (layer)
                                                             + "-" + juce::String (take) + ".wav") });
            source.layers.push_back (description);
        }
        processor.pads[(size_t) i].setSamples (nullptr, source, true);
    }

    KitEditRecorder recorder (processor);
    for (auto _ : state)
        recorder.look (false);
}
BENCHMARK (BM_EditHistoryLook)->Unit (benchmark::kMicrosecond);
