/*
 * Draws a sample in layers: background, border, grid and centre line first, then the outline, then
 * the envelope if it is enabled. With no sample, or an empty one, paint() stops after the centre
 * line. drawOutline() gets one pair of extremes per pixel column of the visible range from
 * WaveformColumns; drawEnvelope() works from the length of the whole sample, so the view range
 * does not move it. setBuffer() repaints by itself, while changes to the public fields show at the
 * next repaint.
 */
#include "WaveformDisplay.h"

#include "Palette.h"
#include "WaveformColumns.h"

#include <cmath>

void WaveformDisplay::setBuffer (LoadedSample::Ptr sample, double newSampleRate)
{
    displaySample = std::move (sample);
    sampleRate = newSampleRate;
    repaint();
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float bottom = y + h;
    const float mid = y + h * 0.5f;

    g.setGradientFill (juce::ColourGradient (Palette::background.darker (0.4f), 0.0f, y,
                                             Palette::background.darker (0.2f), 0.0f, bottom, false));
    g.fillRoundedRectangle (b, 4.0f);

    g.setColour (Palette::accentBlue.withAlpha (0.3f));
    g.drawRoundedRectangle (b, 4.0f, 1.0f);

    g.setColour (Palette::accentBlue.withAlpha (0.12f));
    for (int i = 1; i <= 7; ++i)
    {
        const float gridX = (float) (int) ((float) i * w * 0.125f + x);
        g.drawLine (gridX, y, gridX, bottom);
    }

    g.setColour (Palette::accentBlue.withAlpha (0.2f));
    const float centreY = (float) (int) mid;
    g.drawLine (x, centreY, x + w, centreY);

    if (displaySample == nullptr)
        return;

    const auto& buffer = displaySample->buffer;
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    drawOutline (g, b, buffer);

    if (showEnvelope)
        drawEnvelope (g, b, buffer.getNumSamples());
}

void WaveformDisplay::drawOutline (juce::Graphics& g, juce::Rectangle<float> b, const juce::AudioBuffer<float>& buffer) const
{
    const int numSamples = buffer.getNumSamples();
    const int first = (int) ((float) numSamples * viewStart);
    // At least one sample, even when viewStart and viewEnd fall on the same one.
    const int length = juce::jmax (1, (int) ((float) numSamples * viewEnd) - first);
    const auto columns = WaveformColumns::scan (buffer.getReadPointer (0), numSamples, first, length, b.getWidth());

    if (columns.empty())
        return;

    const float mid = b.getY() + b.getHeight() * 0.5f;
    const float amp = b.getHeight() * 0.45f;

    // One closed shape: left to right along the highest values, then back right to left along the
    // lowest.
    juce::Path outline;
    for (size_t c = 0; c < columns.size(); ++c)
    {
        const juce::Point<float> point (b.getX() + (float) c, mid - amp * juce::jmax (-1.0f, columns[c].highest));
        if (c == 0)
            outline.startNewSubPath (point);
        else
            outline.lineTo (point);
    }
    for (size_t c = columns.size(); c-- > 0;)
        outline.lineTo (b.getX() + (float) c, mid - amp * juce::jmin (1.0f, columns[c].lowest));
    outline.closeSubPath();

    g.setColour (waveColour.withAlpha (0.5f));
    g.fillPath (outline);
    // The stroke keeps silence visible: where highest equals lowest the filled shape has no
    // height.
    g.setColour (waveColour.withAlpha (0.9f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void WaveformDisplay::drawEnvelope (juce::Graphics& g, juce::Rectangle<float> b, int numSamples) const
{
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float bottom = y + h;
    const float mid = y + h * 0.5f;

    // The sustain stage is drawn 0.4 sample-lengths long; the whole shape is stretched to the width.
    const float seconds = (float) ((double) numSamples / sampleRate);
    // Stage ends are measured in sample lengths. For a one-second sample with attack 0.1, decay
    // 0.3 and release 0.2 they are 0.1, 0.4, 0.8 and 1.0, which are then also the fractions of the
    // width.
    const float pa = envAttack / seconds;
    const float pd = pa + envDecay / seconds;
    const float ps = pd + 0.4f;
    const float total = ps + envRelease / seconds;
    // Sustain 1 lies a tenth of the height below the top edge, sustain 0 a tenth above the bottom.
    const float ys = mid - (envSustain - 0.5f) * h * 0.8f;

    // total is a divisor below, so a zero, negative or non-finite one draws no envelope.
    if (! std::isfinite (total) || total <= 0.0f)
        return;

    juce::Path envelope;
    envelope.startNewSubPath (x, bottom);
    envelope.lineTo (x + pa / total * w, y + 4.0f);
    envelope.lineTo (x + pd / total * w, ys);
    envelope.lineTo (x + ps / total * w, ys);
    envelope.lineTo (x + w, bottom);

    g.setColour (Palette::accentGreen.withAlpha (0.7f));
    g.strokePath (envelope, juce::PathStrokeType (2.0f));
}
