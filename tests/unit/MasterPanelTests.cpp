/*
 * Checks the master strip's controls and its level meter. The panel tests push values in through
 * showSettings, a toggle or setSize and read them back from getSettings, the labels or the child
 * bounds. The meter tests feed levels through applyLevels, which runs the fall-off, or write them
 * straight into the meter's fields, then paint it into an image and measure the bars by counting
 * rows of matching colour.
 */
#include "editor/MasterPanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The meter needs a size before this call, since the image takes its dimensions from it. The
    // image starts out transparent.
    juce::Image paintMeter (VuMeter& meter)
    {
        juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
        juce::Graphics g (image);
        meter.paintEntireComponent (g, true);
        return image;
    }

    // The channel bytes promote to int before the subtraction, so a negative difference reaches
    // abs instead of wrapping round. Alpha is not compared.
    bool closeColour (juce::Colour a, juce::Colour b, int tolerance = 4)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Rows from the bottom of column x whose colour is close to `colour`, until the first that is not.
    int filledRowsFromBottom (const juce::Image& image, int x, int bottom, juce::Colour colour)
    {
        int rows = 0;
        // The test on y comes first, so a bar that reaches the top ends the loop before a pixel
        // above the image is read.
        for (int y = bottom; y >= 0 && closeColour (image.getPixelAt (x, y), colour); --y)
            ++rows;
        return rows;
    }
}

TEST (MasterPanel, KnobsAndLimiterStartAtTheirDefaults)
{
    MasterPanel panel;

    struct Case
    {
        juce::Slider& slider;
        juce::Label& caption;
        const char* text;
        double minimum, maximum, step, defaultValue;
    };

    for (const auto& c : { Case { panel.masterVolumeSlider, panel.volumeLabel, "Volume", 0.0, 2.0, 0.01, 1.0 },
                           Case { panel.masterTuneSlider, panel.tuneLabel, "Tune", -12.0, 12.0, 0.1, 0.0 },
                           Case { panel.masterPanSlider, panel.panLabel, "Pan", -1.0, 1.0, 0.01, 0.0 } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.caption.getText(), c.text);
        EXPECT_EQ (c.slider.getMinimum(), c.minimum);
        EXPECT_EQ (c.slider.getMaximum(), c.maximum);
        EXPECT_EQ (c.slider.getInterval(), c.step);
        EXPECT_EQ (c.slider.getValue(), c.defaultValue);
        EXPECT_EQ (c.slider.getDoubleClickReturnValue(), c.defaultValue);
        EXPECT_FALSE (c.slider.getProperties().contains ("knobType")); // the orange knobs
    }

    EXPECT_TRUE (panel.limiterToggle.getToggleState());
    EXPECT_EQ (panel.masterTitleLabel.getText(), "MASTER");
    EXPECT_EQ (panel.limiterLabel.getText(), "LIMITER");
    EXPECT_FALSE (panel.outputsToggle.getToggleState());
    EXPECT_EQ (panel.outputsLabel.getText(), "OUTPUTS");
    EXPECT_EQ (panel.outputsModeLabel.getText(), "STEREO");
}

TEST (MasterPanel, TheOutputsSwitchNamesItsMode)
{
    MasterPanel panel;

    panel.showSettings ({ 1.0f, 0.0f, 0.0f, true, true });
    EXPECT_TRUE (panel.getSettings().multiOut);
    EXPECT_EQ (panel.outputsModeLabel.getText(), "MULTI");

    // A click turns it back and says so.
    panel.outputsToggle.setToggleState (false, juce::sendNotificationSync);
    // The synchronous notification runs the toggle's listeners before setToggleState returns, so
    // the result can be read at once.
    EXPECT_FALSE (panel.getSettings().multiOut);
    EXPECT_EQ (panel.outputsModeLabel.getText(), "STEREO");
}

TEST (MasterPanel, ShowsSettingsSnappedToTheKnobsAndReadsThemBack)
{
    MasterPanel panel;
    panel.showSettings ({ 0.5f, 3.04f, -0.25f, false });

    const auto shown = panel.getSettings();
    // Only tune moves: 3.04 goes to the nearest 0.1 step, 3.0, while 0.5 and -0.25 already lie on
    // steps of 0.01.
    EXPECT_FLOAT_EQ (shown.volume, 0.5f);
    EXPECT_FLOAT_EQ (shown.tune, 3.0f);
    EXPECT_FLOAT_EQ (shown.pan, -0.25f);
    EXPECT_FALSE (shown.limiterEnabled);

    panel.showSettings ({ 5.0f, -40.0f, 2.0f, true });
    const auto clamped = panel.getSettings();
    EXPECT_FLOAT_EQ (clamped.volume, 2.0f);
    EXPECT_FLOAT_EQ (clamped.tune, -12.0f);
    EXPECT_FLOAT_EQ (clamped.pan, 1.0f);
}

TEST (MasterPanel, LayoutAtTheWindowsDefaultStripSize)
{
    MasterPanel panel;
    panel.setSize (952, 61); // s = 61 / 52

    // The parts follow each other from left to right: the title ends at 6 + 76 = 82, where the
    // first knob starts, and knobs 197 wide give 82, 279 and 476. The meter ends at 914 + 32 =
    // 946, 6 short of the width.
    EXPECT_EQ (panel.masterTitleLabel.getBounds(), juce::Rectangle<int> (6, 8, 76, 45));
    EXPECT_EQ (panel.levelMeter.getBounds(), juce::Rectangle<int> (914, 8, 32, 45));
    EXPECT_EQ (panel.limiterToggle.getBounds(), juce::Rectangle<int> (803, 21, 42, 18));
    EXPECT_EQ (panel.limiterLabel.getBounds(), juce::Rectangle<int> (845, 19, 63, 22));
    EXPECT_EQ (panel.outputsToggle.getBounds(), juce::Rectangle<int> (680, 21, 42, 18));
    EXPECT_EQ (panel.outputsLabel.getBounds(), juce::Rectangle<int> (726, 6, 71, 24));
    EXPECT_EQ (panel.outputsModeLabel.getBounds(), juce::Rectangle<int> (726, 30, 71, 25));
    EXPECT_EQ (panel.masterVolumeSlider.getBounds(), juce::Rectangle<int> (82, 6, 197, 31));
    EXPECT_EQ (panel.volumeLabel.getBounds(), juce::Rectangle<int> (82, 37, 197, 18));
    EXPECT_EQ (panel.masterTuneSlider.getX(), 279);
    EXPECT_EQ (panel.masterPanSlider.getX(), 476);
    EXPECT_TRUE (panel.masterTitleLabel.getFont().isBold());
    EXPECT_NEAR (panel.masterTitleLabel.getFont().getHeight(), 16.0f * 61.0f / 52.0f, 1.0e-4);

    // Short strips keep the minimum switch and font sizes.
    panel.setSize (600, 26);
    // In proportion to its 42 pixels at height 61 the switch would be about 18 wide here, so 28 is
    // the floor at work.
    EXPECT_EQ (panel.limiterToggle.getWidth(), 28);
    EXPECT_EQ (panel.limiterToggle.getHeight(), 14);
    EXPECT_FLOAT_EQ (panel.limiterLabel.getFont().getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (panel.volumeLabel.getFont().getHeight(), 9.0f);
}

TEST (VuMeter, BallisticsJumpUpAndFallByAFixedFactorPerTick)
{
    VuMeter meter;
    meter.applyLevels (0.8f, 0.4f);
    EXPECT_FLOAT_EQ (meter.meterLevelLeft, 0.8f);
    EXPECT_FLOAT_EQ (meter.meterLevelRight, 0.4f);
    EXPECT_FLOAT_EQ (meter.peakHoldLeft, 0.8f);
    EXPECT_FLOAT_EQ (meter.peakHoldRight, 0.4f);

    // Ten silent ticks take the left bar from 0.8 to about 0.158 but its peak only to about 0.761:
    // the bar keeps 85% per tick, the peak 99.5%.
    for (int tick = 0; tick < 10; ++tick)
        meter.applyLevels (0.0f, 0.0f);

    EXPECT_NEAR (meter.meterLevelLeft, 0.8 * std::pow (0.85, 10), 1.0e-5);
    EXPECT_NEAR (meter.meterLevelRight, 0.4 * std::pow (0.85, 10), 1.0e-5);
    EXPECT_NEAR (meter.peakHoldLeft, 0.8 * std::pow (0.995, 10), 1.0e-5);
    EXPECT_NEAR (meter.peakHoldRight, 0.4 * std::pow (0.995, 10), 1.0e-5);

    // A level between the falling bar and the held peak lifts the bar but leaves the peak falling.
    const float heldPeak = meter.peakHoldLeft;
    // The right side takes the other path in the same call: 0.9 exceeds its held peak of about
    // 0.38, so that peak jumps.
    meter.applyLevels (0.5f, 0.9f);
    EXPECT_FLOAT_EQ (meter.meterLevelLeft, 0.5f);
    EXPECT_FLOAT_EQ (meter.peakHoldLeft, heldPeak * 0.995f);
    EXPECT_FLOAT_EQ (meter.peakHoldRight, 0.9f);
}

TEST (VuMeter, BarsUseASquareRootScaleWithColourBandsAndAPeakLine)
{
    VuMeter meter;
    meter.setSize (32, 202); // each bar 14 wide and 200 high
    // The bars cover rows 1 to 200 of the 202, so 200 is the lowest row a bar can fill.
    const int leftColumn = 7, rightColumn = 24, bottom = 200;
    const juce::Colour green (0xff00cc44), yellow (0xffcccc00), red (0xffff3333);

    struct Case
    {
        float level, fraction;
        juce::Colour colour;
    };

    for (const auto& c : { Case { 1.0f, 1.0f, red }, Case { 0.5f, std::sqrt (0.5f), yellow }, Case { 0.3f, std::sqrt (0.3f), green },
                           Case { 3.0f, 1.0f, red } })
    {
        SCOPED_TRACE (c.level);
        meter.meterLevelLeft = meter.meterLevelRight = c.level;
        // Without a held peak no white line can interrupt the run of bar colour being counted.
        meter.peakHoldLeft = meter.peakHoldRight = 0.0f;
        const auto image = paintMeter (meter);

        // Level 0.5 should fill 200 × 0.707, about 141 rows, and 0.3 about 110; level 3 is held to
        // the full 200.
        for (int x : { leftColumn, rightColumn })
            EXPECT_NEAR (filledRowsFromBottom (image, x, bottom, c.colour), 200.0f * c.fraction, 1.5f);
    }

    // Silence, negative and broken levels draw an empty bar and no peak line.
    for (float level : { 0.0f, -0.5f, std::nanf ("") })
    {
        meter.meterLevelLeft = meter.peakHoldLeft = level;
        const auto image = paintMeter (meter);
        for (int y = 2; y <= bottom; ++y)
            ASSERT_TRUE (closeColour (image.getPixelAt (leftColumn, y), juce::Colour (0xff111122))) << level << " at " << y;
    }

    // The held peak is a white line whose top edge sits at its square-root height.
    meter.meterLevelLeft = 0.0f;
    meter.peakHoldLeft = 0.25f;
    auto image = paintMeter (meter);
    // The root of 0.25 is 0.5, so the line lies 100 rows below the bar's top at row 1. Three rows
    // higher the background shows again.
    EXPECT_GT (image.getPixelAt (leftColumn, 1 + 100).getBrightness(), 0.7f);
    EXPECT_TRUE (closeColour (image.getPixelAt (leftColumn, 1 + 97), juce::Colour (0xff111122)));

    // It disappears once the held peak falls to 0.0001 (a square root of 0.01).
    meter.peakHoldLeft = 0.0001f;
    image = paintMeter (meter);
    // 0.01 of 200 rows is 2, so a line would have its top at 1 + 198 = 199, the row read here.
    EXPECT_TRUE (closeColour (image.getPixelAt (leftColumn, 199), juce::Colour (0xff111122)));
}
