/*
 * Paints one sample in layers: panel and grid, outline, level label, then optionally an envelope
 * with its time axis. setBuffer measures the peak once, and both the outline's scale and the label
 * use that stored value. paint picks the sample's overview if it has arrived and passes it to
 * drawOutline; drawEnvelope works out the total length it shows and hands it to drawTimeAxis, so
 * the marks match the envelope's stretched scale.
 */
#include "WaveformDisplay.h"

#include "Palette.h"
#include "SampleLevel.h"
#include "SampleOutline.h"
#include "WaveformOverviews.h"
#include "engine/ParameterText.h"

#include <cmath>

void WaveformDisplay::setBuffer (LoadedSample::Ptr sample, double newSampleRate)
{
    displaySample = std::move (sample);
    displayPeak = displaySample != nullptr ? SampleLevel::peakOf (*displaySample) : 0.0f;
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
    // Seven lines cut the width into eighths, each moved down to a whole coordinate: in a 300
    // pixel width the first falls at 37, not 37.5.
    for (int i = 1; i <= 7; ++i)
    {
        const float gridX = (float) (int) ((float) i * w * 0.125f + x);
        g.drawLine (gridX, y, gridX, bottom);
    }

    g.setColour (Palette::accentBlue.withAlpha (0.2f));
    const float centreY = (float) (int) mid;
    g.drawLine (x, centreY, x + w, centreY);

    // Leaves after the panel and grid, so an empty display still shows its background.
    if (displaySample == nullptr)
        return;

    const auto& buffer = displaySample->buffer;
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    // The first call for a streamed sample starts the read and returns null, so this paint shows
    // only the part in memory. The local pointer keeps the overview alive while drawOutline uses
    // its raw address.
    const auto overview = overviews != nullptr ? overviews->find (displaySample) : nullptr;
    drawOutline (g, b, overview.get());

    // Drawn to fill the height whatever its level: the level itself in the corner.
    const juce::Font levelFont (juce::jlimit (10.0f, 16.0f, h * 0.145f), juce::Font::bold);
    const auto level = "peak " + SampleLevel::text (displayPeak);
    const juce::Rectangle<float> plate (x + 4.0f, bottom - levelFont.getHeight() - 6.0f,
                                        levelFont.getStringWidthFloat (level) + 8.0f, levelFont.getHeight() + 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (plate, 3.0f);
    g.setColour (Palette::text);
    g.setFont (levelFont);
    g.drawText (level, plate, juce::Justification::centred, false);

    if (showEnvelope)
        drawEnvelope (g, b, displaySample->totalFrames());
}

void WaveformDisplay::drawOutline (juce::Graphics& g, juce::Rectangle<float> b, const SampleOverview* overview) const
{
    const auto outline = SampleOutline::of (*displaySample, viewStart, viewEnd, b.getWidth(), overview);
    if (outline.columns.empty())
        return;

    const float mid = b.getY() + b.getHeight() * 0.5f;
    // The columns hold values without the gain, while displayPeak includes it, so the gain is
    // multiplied in here. A raw peak of 0.25 with gain 2 has displayPeak 0.5 and scale 2; 0.25 × 2
    // × 2 = 1, which reaches 45% of the height from the middle.
    const float amp = b.getHeight() * 0.45f * SampleLevel::fillScale (displayPeak) * displaySample->gain;

    // Comes before the early return below, so a view with none of its frames in memory still shows
    // the baseline across its width.
    if (outline.hasUndrawnColumns())
    {
        // Frames not in memory: a dim baseline across their place, at the scale of the rest.
        const float baseline = (float) (int) mid; // on whole pixels, where the centre line lies
        g.setColour (waveColour.withAlpha (0.35f));
        g.fillRect (b.getX(), baseline, (float) outline.drawnFrom, 1.0f);
        g.fillRect (b.getX() + (float) outline.drawnTo, baseline, (float) (outline.columns.size() - (size_t) outline.drawnTo), 1.0f);
    }

    if (outline.drawnTo == outline.drawnFrom)
        return;

    // Runs left to right along the highest values, then back along the lowest, and closes into one
    // shape that can be both filled and stroked. Values are subtracted from mid because y grows
    // downwards.
    juce::Path path;
    for (int c = outline.drawnFrom; c < outline.drawnTo; ++c)
    {
        const juce::Point<float> point (b.getX() + (float) c, mid - amp * juce::jmax (-1.0f, outline.columns[(size_t) c].highest));
        if (c == outline.drawnFrom)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    // The test decrements c before the body uses it, so this visits drawnTo - 1 down to drawnFrom.
    for (int c = outline.drawnTo; c-- > outline.drawnFrom;)
        path.lineTo (b.getX() + (float) c, mid - amp * juce::jmin (1.0f, outline.columns[(size_t) c].lowest));
    path.closeSubPath();

    g.setColour (waveColour.withAlpha (0.5f));
    g.fillPath (path);
    g.setColour (waveColour.withAlpha (0.9f));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void WaveformDisplay::drawEnvelope (juce::Graphics& g, juce::Rectangle<float> b, int numSamples) const
{
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float bottom = y + h;
    const float mid = y + h * 0.5f;

    // The sustain stage is drawn 0.4 sample-lengths long; the whole shape is stretched to the width.
    const float seconds = (float) ((double) numSamples / sampleRate);
    const float pa = envAttack / seconds;
    const float pd = pa + envDecay / seconds;
    const float ps = pd + 0.4f;
    const float total = ps + envRelease / seconds;
    // Sustain 1 lies a tenth of the height below the top and sustain 0 a tenth above the bottom.
    const float ys = mid - (envSustain - 0.5f) * h * 0.8f;

    // A length of zero makes the divisions above infinite or NaN, which must not reach the path.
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

    // total is in sample lengths, so multiplying by seconds gives the time the full width stands
    // for.
    drawTimeAxis (g, b, (double) total * (double) seconds);
}

double WaveformDisplay::timeMarkSpacing (double totalSeconds, int maxMarks)
{
    // Tries the steps in rising order and takes the first that fits. For 0.7 s and 5 marks, 0.1 s
    // would give 7, so the answer is 0.2 s (3.5). The quotient leaves out the mark at time 0.
    for (double decade = 0.001; decade < 1.0e4; decade *= 10.0)
        for (const double step : { 1.0, 2.0, 5.0 })
            if (totalSeconds / (step * decade) <= (double) juce::jmax (1, maxMarks))
                return step * decade;

    return totalSeconds;
}

void WaveformDisplay::drawTimeAxis (juce::Graphics& g, juce::Rectangle<float> b, double totalSeconds) const
{
    // The negated comparison also turns away NaN, which a plain <= 0 test would let through.
    if (! (totalSeconds > 0.0) || b.getWidth() < 40.0f)
        return;

    const float textHeight = juce::jlimit (10.0f, 16.0f, b.getHeight() * 0.145f); // capitals 7 px at the default size
    const float labelWidth = textHeight * 4.5f;
    // Each mark gets 1.4 label widths, so labels keep a gap. At a height of 100 the text is 14.5
    // high and a label 65.25 wide; a width of 400 then has room for 4 marks.
    const double spacing = timeMarkSpacing (totalSeconds, juce::jmax (1, (int) (b.getWidth() / (labelWidth * 1.4f))));
    const float bottom = b.getBottom();

    g.setFont (juce::Font (textHeight));
    // Each time is multiplied out from the mark's number, so rounding errors do not add up along
    // the axis.
    for (int mark = 0; mark * spacing <= totalSeconds; ++mark)
    {
        const double t = mark * spacing;
        const float markX = b.getX() + (float) (t / totalSeconds) * b.getWidth();

        g.setColour (Palette::textDim.withAlpha (0.8f));
        g.drawVerticalLine ((int) markX, bottom - textHeight * 0.5f, bottom);

        if (mark == 0 || markX + labelWidth * 0.5f > b.getRight())
            continue; // the hit itself, and a label the edge would cut
        g.setColour (Palette::text.withAlpha (0.85f));
        g.drawText (ParameterText::format (ValueUnit::seconds, (float) t),
                    juce::Rectangle<float> (markX - labelWidth * 0.5f, bottom - textHeight * 1.6f, labelWidth, textHeight),
                    juce::Justification::centred, false);
    }
}
