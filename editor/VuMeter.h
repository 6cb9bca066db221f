#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Two vertical level bars (left, right) on a square-root scale, each with a held-peak line. The
// editor's timer feeds it the output peaks (linear amplitudes, 1 = full scale) and repaints it.
class VuMeter : public juce::Component
{
public:
    float meterLevelLeft = 0.0f;
    float meterLevelRight = 0.0f;
    float peakHoldLeft = 0.0f;
    float peakHoldRight = 0.0f;

    static constexpr float levelFallPerTick = 0.85f;
    static constexpr float peakFallPerTick = 0.995f;

    // One refresh tick's ballistics with the latest output peaks: the bar jumps up to a louder
    // level at once and falls by a fixed factor per tick; so does the held peak, more slowly.
    void applyLevels (float left, float right) noexcept;

    void paint (juce::Graphics& g) override;

    // One channel's bar in `area`.
    static void drawBar (juce::Graphics& g, juce::Rectangle<float> area, float level, float peak);

    // The bar colour for a level already on the square-root scale.
    static juce::Colour barColour (float scaledLevel) noexcept;
};
