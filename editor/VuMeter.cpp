/*
 * Turns stereo peaks into two falling bars with held peaks. applyLevels() updates the four stored
 * levels, which stay linear; paint() splits the width and passes each channel to drawBar(), which
 * takes the square root just before drawing. The fall is counted in calls, so its speed follows
 * how often the caller ticks.
 */
#include "VuMeter.h"

#include <cmath>

namespace
{
    float displayScale (float level) noexcept
    {
        if (! (level > 0.0f)) // silence, negative or not a number
            return 0.0f;

        return std::sqrt (juce::jmin (level, 1.0f));
    }
}

void VuMeter::applyLevels (float left, float right) noexcept
{
    peakHoldLeft = left > peakHoldLeft ? left : peakHoldLeft * peakFallPerTick;
    peakHoldRight = right > peakHoldRight ? right : peakHoldRight * peakFallPerTick;
    meterLevelLeft = juce::jmax (meterLevelLeft * levelFallPerTick, left);
    meterLevelRight = juce::jmax (meterLevelRight * levelFallPerTick, right);
}

void VuMeter::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    const float w = r.getWidth();
    const float barW = juce::jmin (w, (w - 2.0f) * 0.5f);
    const float gap = juce::jmin (w - barW, 2.0f);

    drawBar (g, r.withWidth (barW), meterLevelLeft, peakHoldLeft);
    drawBar (g, { r.getX() + barW + gap, r.getY(), w - barW - gap, r.getHeight() }, meterLevelRight, peakHoldRight);
}

// Green below a linear level of 0.36 (0.6 squared), yellow below about 0.72 (0.85 squared), red
// from there up.
juce::Colour VuMeter::barColour (float scaledLevel) noexcept
{
    if (scaledLevel < 0.6f)
        return juce::Colour (0xff00cc44);
    if (scaledLevel < 0.85f)
        return juce::Colour (0xffcccc00);
    return juce::Colour (0xffff3333);
}

void VuMeter::drawBar (juce::Graphics& g, juce::Rectangle<float> area, float level, float peak)
{
    g.setColour (juce::Colour (0xff111122));
    g.fillRoundedRectangle (area, 2.0f);

    // The bar rises from the bottom; the square root makes quiet levels readable.
    const float v = displayScale (level);
    g.setColour (barColour (v));
    g.fillRoundedRectangle (area.getX(), area.getBottom() - area.getHeight() * v, area.getWidth(), area.getHeight() * v, 2.0f);

    const float p = displayScale (peak);
    // On the square-root scale 0.01 is a linear peak of 0.0001; at or below that, a decayed peak
    // leaves no line at the bottom.
    if (p > 0.01f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.fillRect (area.getX(), area.getBottom() - area.getHeight() * p, area.getWidth(), 1.5f);
    }
}
