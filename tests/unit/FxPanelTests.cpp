/*
 * Checks the effects panel against a DrumPad without opening a window. Tables pair each control
 * with the pad field it edits, and the tests walk them with member pointers. Data flows from pad
 * to controls through setPad and refreshFromPad, and back through applyToPad, which must write
 * just the controls that moved since they were last loaded or written. The last two tests cover
 * the layout computed from the panel's size and the gain reduction meter, which is painted into an
 * image and sampled pixel by pixel.
 */
#include "editor/FxPanel.h"
#include "editor/KovaltoLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    // One knob's expectations. The member pointers name a slider and a field without an object, so
    // a row works with whichever panel and pad a test creates.
    struct KnobCase
    {
        const char* caption;
        juce::Slider FxPanel::* slider;
        std::atomic<float> DrumPad::* field;
        double minimum, maximum, step, defaultValue;
    };

    // The limits, step and default are in the knob's own units. A new knob needs a row here to be
    // covered by both the range test and the load test.
    const KnobCase knobCases[] {
        { "Threshold", &FxPanel::thresholdSlider, &DrumPad::compressorThreshold, -60.0, 0.0, 0.5, -12.0 },
        { "Ratio", &FxPanel::ratioSlider, &DrumPad::compressorRatio, 1.0, 20.0, 0.1, 4.0 },
        { "Lo", &FxPanel::eqLowSlider, &DrumPad::eqLowGain, -12.0, 12.0, 0.1, 0.0 },
        { "Mid", &FxPanel::eqMidSlider, &DrumPad::eqMidGain, -12.0, 12.0, 0.1, 0.0 },
        { "Hi", &FxPanel::eqHighSlider, &DrumPad::eqHighGain, -12.0, 12.0, 0.1, 0.0 },
        { "Drive", &FxPanel::driveSlider, &DrumPad::distortionDrive, 0.0, 1.0, 0.01, 0.0 },
        { "Mix", &FxPanel::mixSlider, &DrumPad::distortionMix, 0.0, 1.0, 0.01, 0.0 },
        { "Size", &FxPanel::reverbSizeSlider, &DrumPad::reverbSize, 0.0, 1.0, 0.01, 0.3 },
        { "Decay", &FxPanel::reverbDecaySlider, &DrumPad::reverbDecay, 0.0, 1.0, 0.01, 0.5 },
    };

    struct SwitchCase
    {
        juce::ToggleButton FxPanel::* toggle;
        std::atomic<bool> DrumPad::* field;
    };

    const SwitchCase switchCases[] {
        { &FxPanel::compressorToggle, &DrumPad::compressorEnabled },
        { &FxPanel::eqToggle, &DrumPad::eqEnabled },
        { &FxPanel::distortionToggle, &DrumPad::distortionEnabled },
        { &FxPanel::reverbToggle, &DrumPad::reverbEnabled },
    };

    // Renders the panel as it would appear on screen. The image starts out cleared to transparent,
    // so pixels the panel leaves unpainted hold no stray colour.
    juce::Image paintPanel (FxPanel& panel)
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        return image;
    }

    // Compares channel by channel and ignores alpha. With the default tolerance a red of 0x44
    // matches 0x48 but not 0x49, which leaves room for blending and rounding.
    bool closeColour (juce::Colour a, juce::Colour b, int tolerance = 4)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}

TEST (FxPanel, KnobsHaveTheirRangesStepsDefaultsAndDarkPalette)
{
    FxPanel panel;

    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.caption);
        const auto& slider = panel.*c.slider;
        EXPECT_EQ (slider.getMinimum(), c.minimum);
        EXPECT_EQ (slider.getMaximum(), c.maximum);
        EXPECT_EQ (slider.getInterval(), c.step);
        // The slider rounds its value to the step, which can leave a tiny floating-point error, so
        // this comparison allows a few units in the last place. The limits and step above are
        // compared exactly.
        EXPECT_DOUBLE_EQ (slider.getValue(), c.defaultValue);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), c.defaultValue);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getProperties()["knobType"].toString(), "dark");

        // The panel defaults are the pad defaults.
        DrumPad pad;
        // The default is narrowed to float first because the pad stores floats: 0.3 as a double
        // and 0.3f are different numbers.
        EXPECT_FLOAT_EQ ((pad.*c.field).load(), (float) c.defaultValue);
    }

    for (const auto& c : switchCases)
        EXPECT_FALSE ((panel.*c.toggle).getToggleState());

    EXPECT_EQ (panel.compressorTitle.getText(), "COMPRESSOR");
    EXPECT_EQ (panel.eqTitle.getText(), "EQ");
    EXPECT_EQ (panel.distortionTitle.getText(), "DISTORTION");
    EXPECT_EQ (panel.reverbTitle.getText(), "REVERB");
    EXPECT_EQ (panel.thresholdLabel.getText(), "Threshold");
    EXPECT_EQ (panel.reverbDecayLabel.getText(), "Decay");
}

TEST (FxPanel, LoadsEveryFieldFromThePadAndWritesBackOnlyWhatTheUserChanged)
{
    // Each field is set away from its default, so a control that setPad forgot would still show
    // the default and fail below.
    DrumPad pad;
    pad.compressorEnabled = true;
    pad.compressorThreshold = -24.0f;
    pad.compressorRatio = 8.0f;
    pad.eqEnabled = true;
    pad.eqLowGain = 3.0f;
    pad.eqMidGain = -2.5f;
    pad.eqHighGain = 6.0f;
    pad.distortionEnabled = true;
    pad.distortionDrive = 0.4f;
    pad.distortionMix = 0.7f;
    pad.reverbEnabled = true;
    pad.reverbSize = 0.9f;
    pad.reverbDecay = 0.2f;

    FxPanel panel;
    panel.setPad (&pad);

    // Values such as 0.9f are not exact when widened to double, and the slider rounds them to its
    // step, hence the small tolerance.
    for (const auto& c : knobCases)
        EXPECT_NEAR ((panel.*c.slider).getValue(), (pad.*c.field).load(), 1.0e-6) << c.caption;
    for (const auto& c : switchCases)
        EXPECT_TRUE ((panel.*c.toggle).getToggleState());

    // Something else (a restore, a kit load) changes the pad behind the panel: the untouched
    // controls must not overwrite it.
    pad.reverbSize = 0.1f;
    pad.eqEnabled = false;
    // Steps count from the minimum: -6.3 is 107.4 steps above -60, which rounds to 107 steps and
    // gives -6.5.
    panel.thresholdSlider.setValue (-6.3); // snaps to the 0.5 dB step
    // Without a notification no click callback runs, so applyToPad has to notice the change from
    // the toggle's state.
    panel.distortionToggle.setToggleState (false, juce::dontSendNotification);
    panel.applyToPad();

    EXPECT_FLOAT_EQ (pad.compressorThreshold.load(), -6.5f);
    EXPECT_FALSE (pad.distortionEnabled.load());
    // The knob still shows 0.9 and the EQ switch still shows on, but neither was moved, so the pad
    // keeps the newer values.
    EXPECT_FLOAT_EQ (pad.reverbSize.load(), 0.1f);
    EXPECT_FALSE (pad.eqEnabled.load());
    EXPECT_FLOAT_EQ (pad.compressorRatio.load(), 8.0f);

    // Two changes between ticks deliver the last one; a control moved back after a write is
    // written again.
    panel.ratioSlider.setValue (10.0);
    panel.ratioSlider.setValue (12.0);
    panel.applyToPad();
    EXPECT_FLOAT_EQ (pad.compressorRatio.load(), 12.0f);
    pad.compressorRatio = 2.0f;
    // 8 is also what setPad loaded at the start. The comparison must be with the last value
    // written, 12; against the first load this move would look like no change and the pad would
    // stay at 2.
    panel.ratioSlider.setValue (8.0);
    panel.applyToPad();
    EXPECT_FLOAT_EQ (pad.compressorRatio.load(), 8.0f);

    // Reloading shows what the pad holds now.
    panel.refreshFromPad();
    EXPECT_NEAR (panel.reverbSizeSlider.getValue(), 0.1, 1.0e-6);
    EXPECT_FALSE (panel.eqToggle.getToggleState());
}

TEST (FxPanel, AValueOutsideAKnobsRangeIsShownClampedAndKeptUntilTheKnobMoves)
{
    DrumPad pad;
    // The ratio knob ends at 20, so 40 cannot be shown as it is.
    pad.compressorRatio = 40.0f;

    FxPanel panel;
    panel.setPad (&pad);
    EXPECT_DOUBLE_EQ (panel.ratioSlider.getValue(), 20.0);

    // Showing 20 is not a user change. Writing it back would lower the pad's ratio from 40 just by
    // opening the panel.
    panel.applyToPad();
    EXPECT_FLOAT_EQ (pad.compressorRatio.load(), 40.0f);

    panel.ratioSlider.setValue (19.0);
    panel.applyToPad();
    EXPECT_FLOAT_EQ (pad.compressorRatio.load(), 19.0f);
}

TEST (FxPanel, WithoutAPadNothingIsReadOrWrittenAndANullPadKeepsTheControls)
{
    FxPanel panel;
    // With no pad set, both calls must do nothing, and the ratio stays at its default of 4.
    panel.applyToPad();
    panel.refreshFromPad();
    EXPECT_DOUBLE_EQ (panel.ratioSlider.getValue(), 4.0);

    DrumPad pad;
    pad.reverbSize = 0.8f;
    panel.setPad (&pad);
    // Clearing the pad leaves the last values on show: the size stays at 0.8 and does not fall
    // back to the default 0.3.
    panel.setPad (nullptr);
    EXPECT_NEAR (panel.reverbSizeSlider.getValue(), 0.8, 1.0e-6);

    panel.reverbSizeSlider.setValue (0.2);
    // The panel must have let go of the old pad, or this move to 0.2 would still reach it.
    panel.applyToPad();
    EXPECT_FLOAT_EQ (pad.reverbSize.load(), 0.8f);
}

TEST (FxPanel, LayoutFollowsThePanelHeight)
{
    FxPanel panel;

    // The size the window gives it at 960 x 600 (s = 217 / 220).
    panel.setSize (453, 217);
    EXPECT_EQ (panel.meterBounds, juce::Rectangle<int> (209, 35, 13, 84));
    // At full scale the switch is 36 by 20. Times 217 / 220 that is 35.5 by 19.7, and the
    // fractions are dropped to give 35 by 19.
    EXPECT_EQ (panel.compressorToggle.getBounds(), juce::Rectangle<int> (16, 37, 35, 19));
    EXPECT_EQ (panel.compressorTitle.getBounds(), juce::Rectangle<int> (53, 35, 154, 23));
    EXPECT_EQ (panel.thresholdSlider.getBounds(), juce::Rectangle<int> (12, 58, 98, 44));
    EXPECT_EQ (panel.thresholdLabel.getBounds(), juce::Rectangle<int> (12, 102, 98, 17));
    EXPECT_EQ (panel.ratioSlider.getBounds(), juce::Rectangle<int> (110, 58, 98, 44));
    EXPECT_EQ (panel.eqLowSlider.getBounds(), juce::Rectangle<int> (230, 58, 70, 44));
    // The three EQ knobs sit side by side, 70 pixels wide from x = 230, so the third starts at 230
    // + 2 * 70 = 370.
    EXPECT_EQ (panel.eqHighSlider.getX(), 370);
    EXPECT_EQ (panel.reverbToggle.getBounds(), juce::Rectangle<int> (234, 125, 35, 19));
    EXPECT_NEAR (panel.compressorTitle.getFont().getHeight(), 13.0f * 217.0f / 220.0f, 1.0e-4);
    EXPECT_TRUE (panel.compressorTitle.getFont().isBold());

    // A short panel scales down to the floors.
    panel.setSize (300, 110);
    EXPECT_EQ (panel.meterBounds.getWidth(), 10);
    EXPECT_EQ (panel.compressorToggle.getWidth(), 28);
    EXPECT_EQ (panel.compressorToggle.getHeight(), 16);
    EXPECT_FLOAT_EQ (panel.compressorTitle.getFont().getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (panel.thresholdLabel.getFont().getHeight(), 9.0f);

    // A section narrower than the switch slot: the switch keeps its size, the title gets nothing.
    panel.setSize (60, 220);
    EXPECT_EQ (panel.eqToggle.getWidth(), 36);
    EXPECT_EQ (panel.eqToggle.getHeight(), 20);
    EXPECT_EQ (panel.eqTitle.getWidth(), 0);
}

TEST (FxPanel, GainReductionMeterFillsFromTheTopInItsColourBands)
{
    KovaltoLookAndFeel lookAndFeel;
    FxPanel panel;
    panel.setLookAndFeel (&lookAndFeel);
    panel.setSize (453, 217);

    // The track is the meter less a margin of 2 at the sides and 4 above and below. From the
    // bounds 209, 35, 13, 84 that leaves x = 211, y = 39, 9 wide and 76 high, and the sampled
    // column is 215.
    const auto track = panel.meterBounds.toFloat().reduced (2.0f, 4.0f);
    const int column = (int) track.getCentreX();
    const juce::Colour green (0xff00cc44), amber (0xffccaa00), red (0xffff4422), empty (0xff111122);

    struct Case
    {
        float reductionDb, fraction;
        juce::Colour colour;
    };

    // +6 draws like -6: the size of the reduction counts, not its sign.
    for (const auto& c : { Case { -6.0f, 0.2f, green }, Case { 6.0f, 0.2f, green }, Case { -9.0f, 0.3f, amber },
                           Case { -18.0f, 0.6f, red }, Case { -30.0f, 1.0f, red }, Case { -45.0f, 1.0f, red } })
    {
        SCOPED_TRACE (c.reductionDb);
        EXPECT_FLOAT_EQ (FxPanel::meterFraction (c.reductionDb), c.fraction);
        EXPECT_EQ (FxPanel::meterColour (c.fraction), c.colour);

        panel.gainReductionDb = c.reductionDb;
        const auto image = paintPanel (panel);

        // At 0.2 the bar is 76 * 0.2 = 15.2 pixels long and ends at y = 54.2. The samples are
        // taken near its top, at nine tenths of its length and 2 pixels past its end, clear of the
        // blended edge.
        const float barEnd = track.getY() + track.getHeight() * c.fraction;
        EXPECT_TRUE (closeColour (image.getPixelAt (column, (int) track.getY() + 2), c.colour));
        EXPECT_TRUE (closeColour (image.getPixelAt (column, (int) (track.getY() + 0.9f * track.getHeight() * c.fraction)), c.colour));
        // A full bar leaves no empty track below it to sample.
        if (c.fraction < 1.0f)
        {
            EXPECT_TRUE (closeColour (image.getPixelAt (column, (int) (barEnd + 2.0f)), empty));
        }
    }

    // Less than half a pixel of bar is not drawn; the track still is.
    panel.gainReductionDb = -0.1f;
    const auto image = paintPanel (panel);
    EXPECT_TRUE (closeColour (image.getPixelAt (column, (int) track.getY() + 1), empty));

    // JUCE does not own the look-and-feel, so the panel drops its pointer before the object goes
    // away.
    panel.setLookAndFeel (nullptr);
}
