#include "editor/WaveformDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>

// One paint of the sample editor's waveform (437 × 78, the default window) for samples of 1 s,
// 1 min and 10 min at 44.1 kHz: the time should hardly grow with the length.
static void BM_WaveformDisplayPaint (benchmark::State& state)
{
    const int numSamples = (int) state.range (0) * 44100;
    LoadedSample::Ptr sample (new LoadedSample());
    sample->buffer.setSize (1, numSamples);
    auto* data = sample->buffer.getWritePointer (0);
    for (int i = 0; i < numSamples; ++i)
        data[i] = std::sin ((float) i * 0.05f) * std::exp (-(float) i / (float) numSamples);

    WaveformDisplay display;
    display.setSize (437, 78);
    display.showEnvelope = true;
    display.setBuffer (sample, 44100.0);
    juce::Image image (juce::Image::ARGB, 437, 78, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        display.paint (g);
    }
    state.SetLabel (juce::String (state.range (0)).toStdString() + " s of audio");
}
BENCHMARK (BM_WaveformDisplayPaint)->Arg (1)->Arg (60)->Arg (600)->Unit (benchmark::kMicrosecond);
