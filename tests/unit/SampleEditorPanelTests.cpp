/*
 * Checks both directions between the editor panel and a DrumPad: setPad and refreshFromPad bring
 * the pad's values, name, colour and audio into the controls, and a moved knob writes back to its
 * pad's atomic field. A shared table of knobs drives the tests of ranges, writes, resets and
 * layout. Moves use synchronous notifications, so a field can be read on the very next line. Audio
 * loaded into a pad behind the panel's back reaches the display only after another refresh. Layout
 * is checked as exact pixel bounds, then at three sizes for scaling and minimums.
 */
#include "editor/KovaltoLookAndFeel.h"
#include "editor/SampleEditorPanel.h"

#include "pad/DrumPad.h"

#include "support/ComponentImages.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // One knob with its caption and the pad field it edits. The members are pointers to members,
    // so a row applies to whichever panel and pad a test creates.
    struct KnobCase
    {
        const char* caption;
        juce::Slider SampleEditorPanel::* slider;
        juce::Label SampleEditorPanel::* label;
        double minimum, maximum, step, defaultValue;
        std::atomic<float> DrumPad::* field;
        bool dark;
    };

    // Row order matters: the write test pairs rows with its moves by index, and the layout test
    // takes the first four as the upper row of knobs and the rest as the lower one.
    const KnobCase knobCases[] = {
        { "Attack",  &SampleEditorPanel::attackSlider,  &SampleEditorPanel::attackLabel,  0.0,   1.0,     0.001, 0.001,   &DrumPad::attack, false },
        { "Decay",   &SampleEditorPanel::decaySlider,   &SampleEditorPanel::decayLabel,   0.0,   2.0,     0.01,  0.1,     &DrumPad::decay, false },
        { "Sustain", &SampleEditorPanel::sustainSlider, &SampleEditorPanel::sustainLabel, 0.0,   1.0,     0.01,  1.0,     &DrumPad::sustain, false },
        { "Release", &SampleEditorPanel::releaseSlider, &SampleEditorPanel::releaseLabel, 0.0,   2.0,     0.01,  0.05,    &DrumPad::release, false },
        { "Pitch",   &SampleEditorPanel::pitchSlider,   &SampleEditorPanel::pitchLabel,   -24.0, 24.0,    0.1,   0.0,     &DrumPad::pitch, false },
        { "Pan",     &SampleEditorPanel::panSlider,     &SampleEditorPanel::panLabel,     -1.0,  1.0,     0.01,  0.0,     &DrumPad::pan, false },
        { "Cutoff",  &SampleEditorPanel::cutoffSlider,  &SampleEditorPanel::cutoffLabel,  20.0,  20000.0, 1.0,   20000.0, &DrumPad::filterCutoff, true },
        { "Reso",    &SampleEditorPanel::resoSlider,    &SampleEditorPanel::resoLabel,    0.1,   10.0,    0.01,  0.707,   &DrumPad::filterResonance, true },
    };

    // A knob shows the step nearest to a value: Reso's 0.707 shows, and resets to, 0.71.
    double nearestStep (const KnobCase& c, double value)
    {
        // Steps are counted from the minimum, not from zero: for Reso, (0.707 - 0.1) / 0.01 = 60.7
        // rounds to 61, giving 0.1 + 0.61 = 0.71.
        return c.minimum + c.step * std::round ((value - c.minimum) / c.step);
    }

    juce::MouseEvent doubleClickOn (juce::Slider& slider)
    {
        return images::mouseEvent (slider, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }
}

TEST (SampleEditorPanel, KnobsHaveTheirRangesStepsDefaultsAndCaptions)
{
    SampleEditorPanel panel;

    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.caption);
        auto& slider = panel.*c.slider;
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_DOUBLE_EQ (slider.getMinimum(), c.minimum);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), c.maximum);
        EXPECT_DOUBLE_EQ (slider.getInterval(), c.step);
        // No pad is set yet, so this is the panel's own starting value, already snapped to a step,
        // whereas the double-click value below is stored unsnapped (0.707 for Reso).
        EXPECT_NEAR (slider.getValue(), nearestStep (c, c.defaultValue), 1.0e-9);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), c.defaultValue, 1.0e-9);
        // Any other text, or no property at all, counts as not dark, so both sides are then false.
        EXPECT_EQ (slider.getProperties()[KovaltoLookAndFeel::knobTypeProperty].toString() == "dark", c.dark);
        EXPECT_EQ ((panel.*c.label).getText(), c.caption);

        // The defaults are the pad's own.
        DrumPad pad;
        // The field is a float and the table holds doubles, so values such as 0.707 agree only
        // within a tolerance.
        EXPECT_NEAR ((double) (pad.*c.field).load(), c.defaultValue, 1.0e-6);
    }

    EXPECT_EQ (panel.titleLabel.getText(), "Sample Editor");
    EXPECT_TRUE (panel.padNameLabel.getText().isEmpty());
    EXPECT_TRUE (panel.waveformDisplay.showEnvelope);
}

TEST (SampleEditorPanel, CutoffMidPositionIsOneKilohertz)
{
    SampleEditorPanel panel;
    EXPECT_NEAR (panel.cutoffSlider.proportionOfLengthToValue (0.5), 1000.0, 0.5);
    // The skew that puts 1000 at the middle of 20 to 20000: 1000 lies 980 above the minimum in a
    // span of 19980, so the factor is about 0.23. A factor of 1, as on Attack, is linear.
    EXPECT_NEAR (panel.cutoffSlider.getSkewFactor(), std::log (0.5) / std::log (980.0 / 19980.0), 1.0e-9);
    EXPECT_DOUBLE_EQ (panel.attackSlider.getSkewFactor(), 1.0);
}

TEST (SampleEditorPanel, MovedKnobsWriteTheirPadField)
{
    SampleEditorPanel panel;
    DrumPad pad;
    panel.setPad (&pad);

    // In table order. Each value lies on its knob's step and differs from the default, so snapping
    // leaves it alone and a missing write would show.
    const double moves[] = { 0.25, 1.5, 0.6, 0.8, -7.3, 0.4, 1234.0, 3.3 };
    for (size_t i = 0; i < std::size (knobCases); ++i)
    {
        const auto& c = knobCases[i];
        (panel.*c.slider).setValue (moves[i], juce::sendNotificationSync);
        EXPECT_NEAR ((pad.*c.field).load(), (float) moves[i], 1.0e-5f) << c.caption;
    }

    // The envelope overlay follows the envelope knobs.
    EXPECT_FLOAT_EQ (panel.waveformDisplay.envAttack, 0.25f);
    EXPECT_FLOAT_EQ (panel.waveformDisplay.envDecay, 1.5f);
    EXPECT_FLOAT_EQ (panel.waveformDisplay.envSustain, 0.6f);
    EXPECT_FLOAT_EQ (panel.waveformDisplay.envRelease, 0.8f);
}

TEST (SampleEditorPanel, DoubleClickReturnsAKnobToItsDefaultAndWritesIt)
{
    SampleEditorPanel panel;
    DrumPad pad;
    panel.setPad (&pad);
    panel.setSize (453, 266);

    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.caption);
        auto& slider = panel.*c.slider;
        // The extra step matters for Pitch and Pan: their midpoint is 0, which is also their
        // default, so without it the double-click would have nothing to undo.
        slider.setValue (c.minimum + 0.5 * (c.maximum - c.minimum) + c.step, juce::sendNotificationSync);
        slider.mouseDoubleClick (doubleClickOn (slider));
        EXPECT_NEAR (slider.getValue(), nearestStep (c, c.defaultValue), 1.0e-9);
        // The pad receives the snapped value, so after a reset Reso's field holds 0.71 rather than
        // 0.707.
        EXPECT_NEAR ((double) (pad.*c.field).load(), nearestStep (c, c.defaultValue), 1.0e-6);
    }
}

TEST (SampleEditorPanel, ShowsOutOfRangeValuesClampedAndKeepsThemInThePad)
{
    SampleEditorPanel panel;
    DrumPad pad;
    pad.attack = 5.0f;
    pad.filterCutoff = 5.0f;
    pad.pitch = -60.0f;
    panel.setPad (&pad);

    EXPECT_DOUBLE_EQ (panel.attackSlider.getValue(), 1.0);
    EXPECT_DOUBLE_EQ (panel.cutoffSlider.getValue(), 20.0);
    EXPECT_DOUBLE_EQ (panel.pitchSlider.getValue(), -24.0);
    // Showing a pad must not write the clamped positions back: the pad keeps 5 although the knob
    // stands at 1.
    EXPECT_FLOAT_EQ (pad.attack.load(), 5.0f);
    EXPECT_FLOAT_EQ (pad.filterCutoff.load(), 5.0f);
    EXPECT_FLOAT_EQ (pad.pitch.load(), -60.0f);

    // Another knob's move writes only its own field.
    panel.decaySlider.setValue (0.5, juce::sendNotificationSync);
    // Had Decay's move written every knob, Attack's clamped 1.0 would have replaced the 5 here.
    EXPECT_FLOAT_EQ (pad.attack.load(), 5.0f);

    panel.attackSlider.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (pad.attack.load(), 0.3f);
}

TEST (SampleEditorPanel, SwitchingPadsShowsEachPadsOwnValues)
{
    SampleEditorPanel panel;
    DrumPad first, second;
    first.name = "Kick";
    second.name = "Snare";
    second.release = 1.2f;
    second.colour = juce::Colour (0xff112233);

    panel.setPad (&first);
    EXPECT_EQ (panel.padNameLabel.getText(), "Kick");
    panel.sustainSlider.setValue (0.25, juce::sendNotificationSync);

    panel.setPad (&second);
    EXPECT_EQ (panel.padNameLabel.getText(), "Snare");
    EXPECT_DOUBLE_EQ (panel.sustainSlider.getValue(), 1.0);
    EXPECT_NEAR (panel.releaseSlider.getValue(), 1.2, 1.0e-6);
    EXPECT_FLOAT_EQ (panel.waveformDisplay.envRelease, 1.2f);
    EXPECT_EQ (panel.waveformDisplay.waveColour, juce::Colour (0xff112233));
    // Neither pad picked up the other's value during the switch: the 0.25 stayed with the first.
    EXPECT_FLOAT_EQ (first.sustain.load(), 0.25f);
    EXPECT_FLOAT_EQ (second.sustain.load(), 1.0f);

    // Without a pad, moves change nothing and the controls keep showing the last pad.
    panel.setPad (nullptr);
    panel.sustainSlider.setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (second.sustain.load(), 1.0f);
    EXPECT_EQ (panel.padNameLabel.getText(), "Snare");
    panel.refreshFromPad(); // nothing to refresh from
    // The knob itself still moves without a pad, and the refresh leaves it where it was put.
    EXPECT_DOUBLE_EQ (panel.sustainSlider.getValue(), 0.75);
}

TEST (SampleEditorPanel, DisplayKeepsTheShownSampleUntilRefreshed)
{
    fixtures::TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Two constant levels, so a single frame tells which file's audio the display holds.
    const auto quiet = fixtures::writeWav (folder.file ("quiet.wav"), fixtures::constant (1, 1000, 0.25f));
    const auto loud = fixtures::writeWav (folder.file ("loud.wav"), fixtures::constant (1, 1000, 0.75f));

    SampleEditorPanel panel;
    panel.setSize (453, 266);
    DrumPad pad;
    panel.setPad (&pad);
    EXPECT_EQ (panel.waveformDisplay.getSample(), nullptr);

    ASSERT_TRUE (pad.loadSample (quiet, formats));
    panel.refreshFromPad();
    const auto shown = panel.waveformDisplay.getSample();
    ASSERT_NE (shown, nullptr);

    // A load the panel doesn't hear about (a host state restore, say) replaces the pad's audio:
    // the display still holds, and draws, the audio it was given.
    ASSERT_TRUE (pad.loadSample (loud, formats));
    pad.getSampleSet(); // the pad has had every chance to free what it replaced
    EXPECT_EQ (panel.waveformDisplay.getSample(), shown);
    EXPECT_FLOAT_EQ (panel.waveformDisplay.getSample()->buffer.getSample (0, 999), 0.25f);
    // Nothing is compared here: the point is that drawing still works after the pad's audio was
    // replaced.
    images::paint (panel.waveformDisplay);

    panel.refreshFromPad();
    EXPECT_FLOAT_EQ (panel.waveformDisplay.getSample()->buffer.getSample (0, 0), 0.75f);
}

TEST (SampleEditorPanel, LaysOutTheDefaultWindowsPanel)
{
    SampleEditorPanel panel;
    panel.setSize (453, 266);

    // Inside 8-pixel margins 437 pixels remain, shared by title and pad name as 114 + 323.
    // Downwards, with gaps of 7: 8 + 25 + 7 = 40 for the waveform, then 40 + 78 + 7 = 125 for the
    // first knobs.
    EXPECT_EQ (panel.titleLabel.getBounds(), juce::Rectangle<int> (8, 8, 114, 25));
    EXPECT_EQ (panel.padNameLabel.getBounds(), juce::Rectangle<int> (122, 8, 323, 25));
    EXPECT_EQ (panel.waveformDisplay.getBounds(), juce::Rectangle<int> (8, 40, 437, 78));

    // A quarter of 437, cut to whole pixels, is 109: 8, 117, 226, 335.
    const int columns[] = { 8, 117, 226, 335 };
    for (size_t i = 0; i < std::size (knobCases); ++i)
    {
        const auto& c = knobCases[i];
        // A knob and its caption take 45 + 18 = 63 pixels, so the second row starts at 125 + 63 +
        // 7 = 195 and ends at 258, 8 above the bottom edge.
        const int knobY = i < 4 ? 125 : 195;
        SCOPED_TRACE (c.caption);
        EXPECT_EQ ((panel.*c.slider).getBounds(), juce::Rectangle<int> (columns[i % 4], knobY, 109, 45));
        EXPECT_EQ ((panel.*c.label).getBounds(), juce::Rectangle<int> (columns[i % 4], knobY + 45, 109, 18));
        // Fonts scale with height relative to 280: 266 / 280 = 0.95.
        EXPECT_FLOAT_EQ ((panel.*c.label).getFont().getHeight(), 13.0f * 0.95f);
        EXPECT_FALSE ((panel.*c.label).getFont().isBold());
    }
    EXPECT_FLOAT_EQ (panel.titleLabel.getFont().getHeight(), 18.0f * 0.95f);
    EXPECT_TRUE (panel.titleLabel.getFont().isBold());
}

TEST (SampleEditorPanel, LayoutScalesWithHeightAndFloorsAtMinimums)
{
    // Height 280 is scale 1 and 560 doubles fonts and gap. At 120 the scale is about 0.43, which
    // would give a title font of 7.7, so the minimums of 13, 10 and 4 apply. In each row the
    // caption is 6 pixels taller than its font and the title row 8.
    struct Case { int width, height; float titleFont, captionFont; int captionH, gap, titleRowH; };
    for (const auto& c : { Case { 453, 280, 18.0f, 13.0f, 19, 8, 26 },
                           Case { 453, 560, 36.0f, 26.0f, 32, 16, 44 },
                           Case { 300, 120, 13.0f, 10.0f, 16, 4, 21 } })
    {
        SCOPED_TRACE (c.height);
        SampleEditorPanel panel;
        panel.setSize (c.width, c.height);

        EXPECT_FLOAT_EQ (panel.titleLabel.getFont().getHeight(), c.titleFont);
        EXPECT_FLOAT_EQ (panel.padNameLabel.getFont().getHeight(), c.titleFont);
        EXPECT_FLOAT_EQ (panel.attackLabel.getFont().getHeight(), c.captionFont);
        EXPECT_EQ (panel.attackLabel.getHeight(), c.captionH);
        EXPECT_EQ (panel.titleLabel.getHeight(), c.titleRowH);
        EXPECT_EQ (panel.waveformDisplay.getY(), 8 + c.titleRowH + c.gap);
        EXPECT_GE (panel.waveformDisplay.getHeight(), 50);
        EXPECT_EQ (panel.attackSlider.getY(), panel.waveformDisplay.getBottom() + c.gap);
        if (c.height >= 280) // a tiny panel has no room left for the gap
        {
            EXPECT_EQ (panel.pitchSlider.getY(), panel.attackLabel.getBottom() + c.gap);
        }
        // At height 120 the waveform's 50-pixel minimum leaves less than two 16-pixel captions
        // need, so knobs may shrink to nothing but must not get a negative height.
        EXPECT_GE (panel.attackSlider.getHeight(), 0);
    }
}
