/*
 * Types text into the editor's value fields and checks what arrives at the slider, the pad's
 * setting and the host parameter's text. The processor is never prepared and renders no audio; a
 * test builds it first and the editor on top of it. The usual path is entryFor to find a control's
 * field, type to fill and commit it, then timerCallback by hand, because some knobs hand their
 * value to the pad on that tick and no message loop runs here. The last test stands apart and
 * checks a static spacing function with plain numbers.
 */
#include "editor/KovaltoEditor.h"
#include "editor/WaveformDisplay.h"
#include "engine/KovaltoProcessor.h"
#include "support/ComponentImages.h"

#include <gtest/gtest.h>

namespace
{
    // Matches by the slider's address, not its title. On a miss it records a failure and returns
    // the first entry, so the caller still gets a valid reference and the test runs on; this needs
    // valueEntries not to be empty.
    ValueEntry& entryFor (KovaltoEditor& editor, juce::Slider& slider)
    {
        for (auto& entry : editor.valueEntries)
            if (&entry->getSlider() == &slider)
                return *entry;

        ADD_FAILURE() << "no value entry for " << slider.getTitle();
        return *editor.valueEntries.front();
    }

    // What a user does: opens the field, types, presses Return.
    void type (ValueEntry& entry, const juce::String& text)
    {
        entry.openField();
        // An ASSERT leaves only this helper, not the test that called it, so the caller's later
        // checks still run after a failure here.
        ASSERT_NE (entry.getField(), nullptr);
        // Passing false sends no text-change message, so the Return callback alone commits the
        // value.
        entry.getField()->setText (text, false);
        entry.getField()->onReturnKey();
    }

    // The host parameter a control of the default window's first pad or master strip writes.
    const juce::RangedAudioParameter* parameterOf (KovaltoEditor& editor, KovaltoProcessor& processor, juce::Slider& slider)
    {
        // The table is rebuilt on each call because it holds addresses inside this editor and this
        // processor. It has 13 rows; a slider without a row gives nullptr, which sends the
        // round-trip test to the slider's own text instead.
        const auto& pad = processor.hostParameters.forPad (0);
        auto& panel = editor.sampleEditorPanel;
        const std::pair<juce::Slider*, const juce::RangedAudioParameter*> pairs[] {
            { &panel.attackSlider, pad[HostParameters::attack] },   { &panel.decaySlider, pad[HostParameters::decay] },
            { &panel.sustainSlider, pad[HostParameters::sustain] }, { &panel.releaseSlider, pad[HostParameters::release] },
            { &panel.pitchSlider, pad[HostParameters::pitch] },     { &panel.panSlider, pad[HostParameters::pan] },
            { &panel.cutoffSlider, pad[HostParameters::cutoff] },   { &panel.resoSlider, pad[HostParameters::resonance] },
            { &editor.padSettingsStrip.velocitySlider, pad[HostParameters::velocityTracking] },
            { &editor.padSettingsStrip.volumeSlider, pad[HostParameters::volume] },
            { &editor.masterPanel.masterVolumeSlider, &processor.hostParameters.masterVolume() },
            { &editor.masterPanel.masterTuneSlider, &processor.hostParameters.masterTune() },
            { &editor.masterPanel.masterPanSlider, &processor.hostParameters.masterPan() },
        };
        for (auto [knob, parameter] : pairs)
            if (knob == &slider)
                return parameter;
        return nullptr;
    }
}

TEST (ValueEntry, TypingTheTextAControlShowsSetsTheSameValue)
{
    KovaltoProcessor processor;
    KovaltoEditor editor (processor);
    ASSERT_EQ (editor.valueEntries.size(), 22u); // every knob and every bar without a typing box of its own

    int withParameters = 0;
    for (auto& entry : editor.valueEntries)
    {
        auto& slider = entry->getSlider();
        SCOPED_TRACE (slider.getTitle() + " " + slider.getName());

        // Through a third and two thirds of each knob's travel.
        for (const double proportion : { 0.3, 0.7 })
        {
            // The slider may snap the value to its interval, so the value to compare with is read
            // back afterwards rather than computed from the proportion.
            slider.setValue (slider.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
            editor.timerCallback(); // the effect knobs reach the pad on the tick
            const double value = slider.getValue();

            juce::String shown;
            if (const auto* parameter = parameterOf (editor, processor, slider))
            {
                // The text the host shows for what the control set.
                shown = parameter->getCurrentValueAsText();
                ++withParameters;
            }
            else
            {
                shown = slider.getTextFromValue (value);
            }

            // Moves the control away first, otherwise typing could do nothing and the check would
            // still pass. The target is the double-click value, or the minimum when the control
            // already stands on the double-click value.
            slider.setValue (slider.getDoubleClickReturnValue() != value ? slider.getDoubleClickReturnValue() : slider.getMinimum(),
                             juce::sendNotificationSync);
            type (*entry, shown);
            editor.timerCallback();

            // The shown text may be rounded, so the result may be off by half a step plus a little
            // float slack: 0.051 for an interval of 0.1.
            EXPECT_NEAR (slider.getValue(), value, slider.getInterval() * 0.51) << shown;
            if (const auto* parameter = parameterOf (editor, processor, slider))
                EXPECT_EQ (parameter->getCurrentValueAsText(), shown);
        }
    }
    // 13 rows at two proportions give 26. A row whose slider had no value entry would never be
    // visited, and the count would fall short.
    EXPECT_EQ (withParameters, 2 * 13);
}

TEST (ValueEntry, ReadsTheTextsMusiciansType)
{
    KovaltoProcessor processor;
    KovaltoEditor editor (processor);
    auto& panel = editor.sampleEditorPanel;
    auto& pad = processor.pads[0];

    struct Case
    {
        juce::Slider& control;
        const char* typed;
        // Called after the typing, so it reads the live setting, not the value at the time the
        // table was built.
        std::function<float()> setting;
        float expected;
    };

    // The cases share one editor and run in order, each starting from what the last one left: "C"
    // has to bring the pan back from -0.3, and "-inf dB" has to bring the volume down from the -6
    // dB before it. The two "-6 dB" rows expect different gains, 0.5 for the master and 10^(-6/20)
    // = 0.5012 for the pad; these lie 0.0012 apart, more than the 0.001 tolerance, so they can't
    // be swapped.
    const Case cases[] {
        { editor.masterPanel.masterVolumeSlider, "-6 dB", [&] { return processor.masterVolume.load(); }, 0.5f },
        { panel.decaySlider, "300 ms", [&] { return pad.decay.load(); }, 0.3f },
        { panel.attackSlider, "5ms", [&] { return pad.attack.load(); }, 0.005f },
        { panel.releaseSlider, "1.5 s", [&] { return pad.release.load(); }, 1.5f },
        { panel.pitchSlider, "-2 st", [&] { return pad.pitch.load(); }, -2.0f },
        { panel.cutoffSlider, "440 Hz", [&] { return pad.filterCutoff.load(); }, 440.0f },
        { panel.cutoffSlider, "2.5 kHz", [&] { return pad.filterCutoff.load(); }, 2500.0f },
        { panel.panSlider, "L30", [&] { return pad.pan.load(); }, -0.3f },
        { panel.panSlider, "C", [&] { return pad.pan.load(); }, 0.0f },
        { panel.sustainSlider, "50 %", [&] { return pad.sustain.load(); }, 0.5f },
        { editor.padSettingsStrip.volumeSlider, "-6 dB", [&] { return pad.volume.load(); }, juce::Decibels::decibelsToGain (-6.0f) },
        { editor.padSettingsStrip.volumeSlider, "-inf dB", [&] { return pad.volume.load(); }, 0.0f },
        { editor.padSettingsStrip.velocitySlider, "25 %", [&] { return pad.velocityTracking.load(); }, 0.25f },
        { editor.fxPanel.eqLowSlider, "-3 dB", [&] { return pad.eqLowGain.load(); }, -3.0f },
        { editor.fxPanel.reverbSizeSlider, "80 %", [&] { return pad.reverbSize.load(); }, 0.8f },
        // Beyond the range: held to it.
        { panel.pitchSlider, "+99 st", [&] { return pad.pitch.load(); }, 24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        type (entryFor (editor, c.control), c.typed);
        editor.timerCallback();
        EXPECT_NEAR (c.setting(), c.expected, 1.0e-3f);
    }

    // Text that names no value changes nothing.
    const float pitch = pad.pitch.load();
    // The pitch stands at 24 here, left by the "+99 st" case, so a fallback to 0 on unreadable
    // text would show.
    type (entryFor (editor, panel.pitchSlider), "loud");
    EXPECT_EQ (pad.pitch.load(), pitch);

    // The knobs' readouts carry their units.
    EXPECT_EQ (panel.pitchSlider.getTextFromValue (-2.0), "-2.0 st");
    EXPECT_EQ (panel.decaySlider.getTextFromValue (0.3), "300 ms");
    EXPECT_EQ (panel.cutoffSlider.getTextFromValue (440.0), "440 Hz");
    // A gain of 0.5 is 20 * log10 (0.5) = -6.02 dB, shown with one decimal.
    EXPECT_EQ (editor.masterPanel.masterVolumeSlider.getTextFromValue (0.5), "-6.0 dB");
    EXPECT_EQ (editor.fxPanel.thresholdSlider.getTextFromValue (-12.0), "-12.0 dB");
}

TEST (ValueEntry, DoubleClickTypesAndAltClickResets)
{
    KovaltoProcessor processor;
    KovaltoEditor editor (processor);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    for (auto& entry : editor.valueEntries)
    {
        auto& slider = entry->getSlider();
        SCOPED_TRACE (slider.getTitle());
        // Nine tenths of the travel keeps the control off its reset value; the last check of the
        // loop relies on that.
        slider.setValue (slider.proportionOfLengthToValue (0.9), juce::sendNotificationSync);
        const double moved = slider.getValue();

        // The slider's own double-click changes nothing; its listener opens the field.
        const auto click = images::mouseEvent (slider, left);
        // The slider gets the event before its listener, the order in which JUCE delivers it.
        slider.mouseDoubleClick (click);
        entry->mouseDoubleClick (click);
        EXPECT_EQ (slider.getValue(), moved);
        ASSERT_NE (entry->getField(), nullptr);
        EXPECT_TRUE (entry->getField()->isVisible());
        EXPECT_EQ (entry->getField()->getText(), slider.getTextFromValue (moved));
        // Escape has to drop the field without committing; any field pointer taken earlier must
        // not be used after this.
        entry->getField()->onEscapeKey();
        EXPECT_EQ (entry->getField(), nullptr);
        EXPECT_EQ (slider.getValue(), moved);

        const auto altClick = images::mouseEvent (slider, left.withFlags (juce::ModifierKeys::altModifier));
        slider.mouseDown (altClick);
        entry->mouseDown (altClick);
        slider.mouseUp (altClick);
        // Read after the mouse-up, so a reset that the end of the press overwrote would be caught.
        EXPECT_NEAR (slider.getValue(), slider.getDoubleClickReturnValue(), slider.getInterval() * 0.51);
        EXPECT_NE (slider.getValue(), moved);
    }
}

TEST (ValueEntry, ATypedValueIsOneUndoStep)
{
    KovaltoProcessor processor;
    KovaltoEditor editor (processor);
    const auto before = processor.describeKit();

    type (entryFor (editor, editor.sampleEditorPanel.pitchSlider), "-2 st");
    editor.timerCallback();
    // Without this check, an entry that changed nothing would pass the comparison after the undo.
    ASSERT_EQ (processor.pads[0].pitch.load(), -2.0f);

    // One undo has to restore the whole kit description; if typing or the tick had recorded a
    // second step, a difference would remain.
    editor.undo();
    EXPECT_EQ (processor.describeKit(), before);
}

TEST (WaveformDisplay, TimeMarksAreSpacedOneTwoFive)
{
    // Each spacing is the smallest 1, 2 or 5 times a power of ten that is not below total / marks:
    // 2.4 / 5 = 0.48 gives 0.5, 2.4 / 2 = 1.2 gives 2, and 0.1 / 5 = 0.02 is kept as it is.
    const std::tuple<double, int, double> cases[] {
        { 0.003, 5, 0.001 }, { 0.1, 5, 0.02 }, { 0.3, 6, 0.05 }, { 2.4, 5, 0.5 }, { 2.4, 2, 2.0 }, { 9.0, 10, 1.0 },
    };
    for (const auto& [total, marks, spacing] : cases)
        EXPECT_DOUBLE_EQ (WaveformDisplay::timeMarkSpacing (total, marks), spacing) << total << " " << marks;
}
