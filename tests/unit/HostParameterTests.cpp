/*
 * Checks that the window, the processor's stored settings and the host agree on each parameter,
 * whichever side moves it. Changes made in the window have to reach the host as gestures, while
 * values set by the host reach the window when its timer ticks and must not come back. State
 * restores and kit loads report plain changes without gestures. A recorder registered as processor
 * listener keeps the calls in order, and the tests compare that sequence with the settings and the
 * knobs. The last two tests cover the conversion between values and their text.
 */
#include "editor/KovaltoEditor.h"
#include "engine/KovaltoProcessor.h"
#include "engine/ParameterText.h"
#include "support/ComponentImages.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    // What the processor tells the host: JUCE's wrappers hear of parameter changes and gestures
    // through exactly these calls.
    struct HostRecorder : juce::AudioProcessorListener
    {
        struct Event
        {
            char kind; // 'b' gesture begins, 'c' value changes, 'e' gesture ends
            int index;
            // The normalised value from 0 to 1 for a change; gesture events have none and store 0.
            float value;
        };

        // Listens from construction to destruction, so its scope decides what it records. It holds
        // a reference and must go before the processor does.
        explicit HostRecorder (KovaltoProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostRecorder() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { events.push_back ({ 'c', index, value }); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index, 0.0f }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index, 0.0f }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        // One letter per event in order of arrival: a gesture with two changes reads "bcce".
        juce::String kinds() const
        {
            juce::String text;
            for (const auto& e : events)
                text << e.kind;
            return text;
        }

        KovaltoProcessor& processor;
        std::vector<Event> events;
    };

    // The editor refers to the processor, so tests declare the processor first and it is destroyed
    // last.
    std::unique_ptr<KovaltoEditor> openEditor (KovaltoProcessor& processor)
    {
        return std::make_unique<KovaltoEditor> (processor);
    }

    void drag (juce::Slider& slider, float pixelsUp)
    {
        slider.mouseDown (images::mouseEvent (slider, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        // Screen y grows downwards, hence the minus. The offsets count from the press: 40 pixels
        // up gives -10, -20, -30 and -40.
        for (int step = 1; step <= 4; ++step)
            slider.mouseDrag (images::dragEvent (slider, { 0.0f, -pixelsUp * (float) step / 4.0f }));
        slider.mouseUp (images::dragEvent (slider, { 0.0f, -pixelsUp }));
    }

    // Builds a state as the processor reads it: XML in JUCE's binary wrapping. Whatever fill does
    // not set is absent from the state, which lets a test name just the settings it cares about.
    juce::MemoryBlock stateWith (std::function<void (juce::XmlElement&)> fill)
    {
        juce::XmlElement root ("KovaltoState");
        root.setAttribute ("numPads", 12);
        fill (root);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        return block;
    }
}

TEST (HostParameters, EditorKnobDragsAreOneHostGestureEach)
{
    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    // The sample editor's knobs act on the selected pad, so this index has to match the pad 2 used
    // in the table below.
    editor->selectPad (2);
    const auto& parameters = processor.hostParameters;

    struct Case
    {
        const char* name;
        juce::Slider& knob;
        SettingParameter& parameter;
        std::atomic<float>& setting;
        float pixelsUp;
    };

    // The sign of the drag has to leave the setting room to move from its starting value, or the
    // check that it changed fails.
    const Case cases[] = {
        { "Pitch", editor->sampleEditorPanel.pitchSlider, *parameters.forPad (2)[HostParameters::pitch], processor.pads[2].pitch, 40.0f },
        { "Cutoff", editor->sampleEditorPanel.cutoffSlider, *parameters.forPad (2)[HostParameters::cutoff], processor.pads[2].filterCutoff, -40.0f },
        { "Release", editor->sampleEditorPanel.releaseSlider, *parameters.forPad (2)[HostParameters::release], processor.pads[2].release, 40.0f },
        { "Master Volume", editor->masterPanel.masterVolumeSlider, parameters.masterVolume(), processor.masterVolume, -40.0f },
        { "Master Tune", editor->masterPanel.masterTuneSlider, parameters.masterTune(), processor.masterTune, 40.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Made anew for each case, so the events of the knob before are not counted.
        HostRecorder host (processor);
        const float before = c.setting.load();
        drag (c.knob, c.pixelsUp);

        // Stops here when events are missing, because the index size() - 2 below needs at least
        // two of them.
        ASSERT_GE (host.events.size(), 3u);
        // The drag moves in several steps, so the pattern leaves the number of changes open but
        // wants the gesture opened first and closed last.
        EXPECT_TRUE (host.kinds().matchesWildcard ("bc*e", false)) << host.kinds();
        for (const auto& e : host.events)
            EXPECT_EQ (e.index, c.parameter.getParameterIndex());

        // The knob, the setting and what the host was told last agree.
        EXPECT_NE (c.setting.load(), before);
        // Knob and setting hold the same plain unit, whereas the host is told the normalised
        // value, so that one is compared with the parameter.
        EXPECT_FLOAT_EQ (c.setting.load(), (float) c.knob.getValue());
        // The last event is the end of the gesture, which makes the one before it the final value.
        EXPECT_FLOAT_EQ (host.events[host.events.size() - 2].value, c.parameter.getValue());

        // An Alt-click reset is a gesture too.
        host.events.clear();
        const juce::ModifierKeys altClick (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        const auto press = images::mouseEvent (c.knob, altClick);
        c.knob.mouseDown (press);
        // Calling mouseDown directly reaches the knob alone; JUCE passes events to mouse listeners
        // only when it delivers them itself. The entry belonging to this knob is therefore called
        // by hand.
        for (auto& entry : editor->valueEntries) // the knob's listeners hear the press after it
            if (&entry->getSlider() == &c.knob)
                entry->mouseDown (press);
        c.knob.mouseUp (press);
        // The drag above moved the parameter off its default, so the reset has exactly one change
        // to report.
        EXPECT_EQ (host.kinds(), "bce");
        EXPECT_FLOAT_EQ (c.parameter.getValue(), c.parameter.getDefaultValue());
    }

    // The limiter switch: one click, one gesture.
    HostRecorder host (processor);
    auto& toggle = editor->masterPanel.limiterToggle;
    toggle.setToggleState (false, juce::dontSendNotification); // what a click does, then it calls onClick
    // dontSendNotification keeps the toggle from calling anything, so onClick has to be run by
    // hand.
    toggle.onClick();
    EXPECT_EQ (host.kinds(), "bce");
    EXPECT_FALSE (processor.limiterEnabled.load());
    ASSERT_EQ (host.events.size(), 3u);
    EXPECT_EQ (host.events[1].index, parameters.limiter().getParameterIndex());
    EXPECT_EQ (host.events[1].value, 0.0f);
}

TEST (HostParameters, ThePadStripsBarDragsAreHostGesturesEndingOnTheDraggedValue)
{
    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->selectPad (4);
    auto& strip = editor->padSettingsStrip;
    const auto& parameters = processor.hostParameters.forPad (4);

    struct Case
    {
        const char* what;
        juce::Slider& bar;
        const SettingParameter& parameter;
        std::atomic<float>& setting;
    };

    // Both bars start at their top (0 dB, 100 %); dragging left lowers them.
    const Case cases[] = {
        { "volume", strip.volumeSlider, *parameters[HostParameters::volume], processor.pads[4].volume },
        { "velocity tracking", strip.velocitySlider, *parameters[HostParameters::velocityTracking], processor.pads[4].velocityTracking },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostRecorder host (processor);
        auto& bar = c.bar;
        bar.mouseDown (images::mouseEvent (bar, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        bar.mouseDrag (images::dragEvent (bar, { -30.0f, 0.0f }));
        editor->timerCallback(); // the host hears of it while the drag goes on
        bar.mouseDrag (images::dragEvent (bar, { -40.0f, 0.0f }));
        bar.mouseUp (images::dragEvent (bar, { -40.0f, 0.0f }));

        // Full volume and full tracking are both stored as 1, so anything lower shows that the bar
        // moved.
        EXPECT_LT (c.setting.load(), 1.0f);
        // Two new positions make two changes. Neither the tick nor the release at the same -40
        // adds a third.
        EXPECT_EQ (host.kinds(), "bcce");
        for (const auto& e : host.events)
            EXPECT_EQ (e.index, c.parameter.getParameterIndex());
        ASSERT_EQ (host.events.size(), 4u);
        // Index 2 is the second change, the one that belongs to the final position.
        EXPECT_FLOAT_EQ (host.events[2].value, c.parameter.getValue());
    }
}

TEST (HostParameters, HostAutomationMovesTheKnobsAtTheNextTickAndIsNotEchoed)
{
    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->selectPad (1);
    const auto& parameters = processor.hostParameters;
    HostRecorder host (processor);

    // As a host's audio thread sets them.
    parameters.forPad (1)[HostParameters::pitch]->setValue (0.75f);
    // setValue, unlike setValueNotifyingHost, does not call the listeners, so anything the
    // recorder hears in this test comes from the processor or the window.
    parameters.forPad (1)[HostParameters::cutoff]->setValue (0.5f);
    parameters.masterVolume().setValue (0.25f);
    parameters.limiter().setValue (0.0f);
    parameters.forPad (1)[HostParameters::volume]->setValue (0.25f);
    parameters.forPad (1)[HostParameters::velocityTracking]->setValue (0.4f);
    parameters.forPad (5)[HostParameters::volume]->setValue (0.0f); // a pad the window does not show

    // The settings follow at once, before any tick, and each on its own scale: 0.75 is 12
    // semitones, 0.5 is 1000 Hz and 0.25 is a master volume of 0.5.
    EXPECT_FLOAT_EQ (processor.pads[1].pitch.load(), 12.0f);
    EXPECT_NEAR (processor.pads[1].filterCutoff.load(), 1000.0f, 0.01f);
    EXPECT_FLOAT_EQ (processor.masterVolume.load(), 0.5f);
    EXPECT_FALSE (processor.limiterEnabled.load());
    EXPECT_FLOAT_EQ (processor.pads[5].volume.load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.pads[1].velocityTracking.load(), 0.4f);

    // Called by hand, as no message loop runs the timer during the test. The knobs are checked
    // only after it.
    editor->timerCallback();

    EXPECT_DOUBLE_EQ (editor->sampleEditorPanel.pitchSlider.getValue(), 12.0);
    EXPECT_NEAR (editor->sampleEditorPanel.cutoffSlider.getValue(), 1000.0, 0.5);
    EXPECT_DOUBLE_EQ (editor->masterPanel.masterVolumeSlider.getValue(), 0.5);
    EXPECT_FALSE (editor->masterPanel.limiterToggle.getToggleState());
    // A gain of 0.5 is 20 * log10 (0.5) = -6.02 dB, which the tolerance of 0.05 covers.
    EXPECT_NEAR (editor->padSettingsStrip.volumeSlider.getValue(), -6.0, 0.05); // gain 0.5
    EXPECT_NEAR (editor->padSettingsStrip.velocitySlider.getValue(), 0.4, 1.0e-6);

    // The window stored nothing back and told the host nothing it did not know.
    editor->timerCallback();
    // The second tick comes after the knobs have moved. A knob writing its own value back would
    // show up here as a changed setting or as an event.
    EXPECT_FLOAT_EQ (processor.masterVolume.load(), 0.5f);
    EXPECT_TRUE (host.events.empty()) << host.kinds();
}

TEST (HostParameters, ARestoreOrKitLoadTellsTheHostTheValuesThatChangedAndNothingElse)
{
    KovaltoProcessor processor;
    const auto& parameters = processor.hostParameters;

    // Three settings are given and the others left out; those must stay at their defaults without
    // being reported.
    const auto state = stateWith ([] (juce::XmlElement& root) {
        root.setAttribute ("masterTune", -12.0);
        auto* pad = root.createNewChildElement ("Pad");
        pad->setAttribute ("index", 3);
        pad->setAttribute ("sustain", 0.5);
        pad->setAttribute ("filterResonance", 10.0);
    });

    {
        HostRecorder host (processor);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        // Keyed by parameter index, so several reports for one parameter collapse to the last
        // value.
        std::map<int, float> told;
        for (const auto& e : host.events)
        {
            EXPECT_EQ (e.kind, 'c') << "a restore is no gesture";
            told[e.index] = e.value;
        }

        // In normalised values: a tune of -12 is the bottom of its range and gives 0, a resonance
        // of 10 is the top and gives 1.
        const std::map<int, float> expected {
            { parameters.masterTune().getParameterIndex(), 0.0f },
            { parameters.forPad (3)[HostParameters::sustain]->getParameterIndex(), 0.5f },
            { parameters.forPad (3)[HostParameters::resonance]->getParameterIndex(), 1.0f },
        };
        // Comparing whole maps catches an extra report as well as a missing one.
        EXPECT_EQ (told, expected);
    }

    {
        // The first recorder went with its block, so this one starts empty and hears the second
        // restore alone.
        HostRecorder host (processor);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (host.events.empty()) << "the same state again changes nothing";
    }

    // A kit file with a new instance's pads (kit files carry no master settings): the two pad
    // settings back to their defaults.
    fixtures::TempFolder folder;
    const auto kit = folder.file ("fresh.drumkit");
    {
        KovaltoProcessor fresh;
        ASSERT_TRUE (fresh.saveKit (kit));
    }

    HostRecorder host (processor);
    ASSERT_TRUE (processor.loadKit (kit));
    // Only the indices are collected. The master tune still stands at -12 and must not be among
    // them.
    std::set<int> told;
    for (const auto& e : host.events)
        told.insert (e.index);
    EXPECT_EQ (told, (std::set<int> { parameters.forPad (3)[HostParameters::sustain]->getParameterIndex(),
                                      parameters.forPad (3)[HostParameters::resonance]->getParameterIndex() }));
    EXPECT_FLOAT_EQ (parameters.forPad (3)[HostParameters::sustain]->getPlainValue(), 1.0f);
}

TEST (HostParameters, ASettingOutsideItsRangeShowsClampedAndStaysUntilTheHostMovesIt)
{
    KovaltoProcessor processor;
    auto& attack = *processor.hostParameters.forPad (0)[HostParameters::attack];

    // Written straight to the setting, past the parameter and its range.
    processor.pads[0].attack = 5.0f; // a kit may hold more than the knob reaches
    EXPECT_FLOAT_EQ (attack.getValue(), 1.0f);
    EXPECT_EQ (attack.getCurrentValueAsText(), "1.00 s");
    // Reading the value and its text clamps what is shown, but must not write the clamped number
    // back.
    EXPECT_FLOAT_EQ (processor.pads[0].attack.load(), 5.0f);

    attack.setValue (0.5f);
    EXPECT_FLOAT_EQ (processor.pads[0].attack.load(), 0.5f);
}

TEST (ParameterText, ReadsValuesAsShownAndAsUsersTypeThem)
{
    struct Case
    {
        ValueUnit unit;
        const char* text;
        float value;
    };

    // Gains are read as decibels: -6 dB is 10^(-6/20) = 0.5012, and -inf is silence. Bare numbers
    // take the unit's usual reading: "250" is milliseconds and gives 0.25 s, "-20" as a pan is 20
    // % to the left.
    const Case cases[] = {
        { ValueUnit::gainDecibels, "-6.0 dB", 0.5011872f },
        { ValueUnit::gainDecibels, "0", 1.0f },
        { ValueUnit::gainDecibels, "-inf dB", 0.0f },
        { ValueUnit::pan, "L30", -0.3f },
        { ValueUnit::pan, "r 45", 0.45f },
        { ValueUnit::pan, "C", 0.0f },
        { ValueUnit::pan, "-20", -0.2f },
        { ValueUnit::semitones, "+12.0 st", 12.0f },
        { ValueUnit::semitones, "-3.5", -3.5f },
        { ValueUnit::hertz, "440 Hz", 440.0f },
        { ValueUnit::hertz, "1.5 kHz", 1500.0f },
        { ValueUnit::seconds, "12 ms", 0.012f },
        { ValueUnit::seconds, "250", 0.25f },
        { ValueUnit::seconds, "1.5 s", 1.5f },
        { ValueUnit::percent, "50 %", 0.5f },
        { ValueUnit::factor, "0.71", 0.71f },
        { ValueUnit::onOff, "Off", 0.0f },
        { ValueUnit::onOff, "on", 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ParameterText::parse (c.unit, c.text), c.value, 1.0e-5f) << c.text;
}

TEST (ParameterText, ShowsUnitsAndNeverAMinusZero)
{
    // 0.99999 is about -0.00009 dB, which simple rounding to one decimal would print as "-0.0".
    EXPECT_EQ (ParameterText::format (ValueUnit::gainDecibels, 0.99999f), "0.0 dB");
    EXPECT_EQ (ParameterText::format (ValueUnit::semitones, -0.01f), "0.0 st");
    // -0.4 % rounds to zero, and a pan of zero reads as the centre, not as "L0".
    EXPECT_EQ (ParameterText::format (ValueUnit::pan, -0.004f), "C");
    EXPECT_EQ (ParameterText::format (ValueUnit::pan, -1.0f), "L100");
    EXPECT_EQ (ParameterText::format (ValueUnit::seconds, 0.0095f), "9.5 ms");
    // Just under one second still shows in milliseconds; the attack of 1 s in the test above shows
    // as "1.00 s".
    EXPECT_EQ (ParameterText::format (ValueUnit::seconds, 0.999f), "999 ms");
    // Hertz round to whole numbers and stay in Hz even this high, although parse also accepts kHz.
    EXPECT_EQ (ParameterText::format (ValueUnit::hertz, 19999.6f), "20000 Hz");
}
