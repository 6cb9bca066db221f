#pragma once

#include "pad/LoadedSample.h"
#include "pad/SampleOverview.h"

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

// A sample drawn as a filled outline of its signed extremes over a dark grid, optionally with an
// attack-decay-sustain-release envelope on top, with time marks from the hit along the bottom
// (the sustain drawn as 0.4 sample lengths, until the release). The drawing spans the sample's
// whole length, also for a streamed sample that holds only its first part (SampleOutline). The owner writes the fields and repaints.
//
// The display holds a reference to the sample it draws, so a pad that loads new audio never
// frees what is on screen; it shows the old sample until it is given the new one.
class WaveformOverviews;

class WaveformDisplay : public juce::Component
{
public:
    WaveformDisplay() = default;

    // The sample to draw (null for none); sampleRate turns its length into seconds for the envelope.
    void setBuffer (LoadedSample::Ptr sample, double sampleRate);
    const LoadedSample::Ptr& getSample() const noexcept { return displaySample; }

    void paint (juce::Graphics& g) override;

    // The spacing of the envelope's time marks for a drawing `totalSeconds` long: the first of
    // 1, 2, 5 ms, 10, 20, 50 ms ... that leaves at most `maxMarks` marks.
    static double timeMarkSpacing (double totalSeconds, int maxMarks);

    double sampleRate = 44100.0;
    juce::Colour waveColour { 0xffff8844 };
    float viewStart = 0.0f; // drawn range, as fractions of the sample
    float viewEnd = 1.0f;
    float envAttack = 0.001f;  // seconds
    float envDecay = 0.1f;     // seconds
    float envSustain = 1.0f;   // level 0..1
    float envRelease = 0.05f;  // seconds
    bool showEnvelope = false;

    // Where a streamed sample's whole outline comes from, set by the editor; null: the part in
    // memory is drawn alone, at its place.
    WaveformOverviews* overviews = nullptr;

private:
    void drawOutline (juce::Graphics& g, juce::Rectangle<float> bounds, const SampleOverview* overview) const;
    void drawEnvelope (juce::Graphics& g, juce::Rectangle<float> bounds, int numSamples) const;
    void drawTimeAxis (juce::Graphics& g, juce::Rectangle<float> bounds, double totalSeconds) const;

    LoadedSample::Ptr displaySample;
    float displayPeak = 0.0f; // its level, with the kit's gain

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
