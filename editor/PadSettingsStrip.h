#pragma once

#include "BarField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DrumPad;

// The selected pad's own settings in two rows: name (click to edit), MIDI note with LEARN,
// voices, velocity tracking; volume in dB, output, choke group and the one-shot / gate switch. A
// control the user changes is written straight into the pad; showing a pad sets the controls
// without writing, so only what the user touched ever reaches the pad.
class PadSettingsStrip : public juce::Component,
                         private juce::Timer
{
public:
    PadSettingsStrip();

    // Shows the pad in the controls; null keeps the controls as they are and ignores changes.
    // Showing another pad ends a MIDI learn.
    void setPad (DrumPad* pad, int padIndex);
    DrumPad* getPad() const noexcept { return currentPad; }

    // Loads the current pad into the controls again (after a restore or kit load).
    void refreshFromPad();

    // Moves the volume and velocity bars if their settings changed elsewhere (host automation)
    // since they last showed them, unless the user holds the bar.
    void followPad();

    // MIDI learn: LEARN arms it (and calls onLearnStarted); the editor hands the next note-on to
    // noteLearned, which sets the pad's note and ends it.
    bool isLearning() const { return learnButton.getToggleState(); }
    void noteLearned (int note);
    std::function<void()> onLearnStarted;

    // Called after the user renamed the pad.
    std::function<void()> onNameChanged;

    // The other active pads that play `note`, as the note hint names them ("pad 3 (Snare)"),
    // or empty; set by the editor.
    std::function<juce::String (int note)> describeOtherPadsOn;

    // Shown over the first row for a few seconds: why a typed note was refused, or which other
    // pad plays the note just set. The note caption stays marked while another pad shares it.
    juce::Label noteHint;
    void showNoteHint (const juce::String& text);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // "C1" for 36, "C#-2" for 0.
    static juce::String noteName (int note);
    // A number ("38") or a note name ("D1", "f#2", "Eb0"); -1 when neither or out of 0..127.
    static int noteFromText (const juce::String& text);

    // The volume bar's scale: its lowest dB value means silence (gain 0).
    static constexpr double minimumDb = -60.0, maximumDb = 6.0;
    static float gainForDb (double db);
    static double dbForGain (float gain);

    static constexpr int numChokeGroups = 8;

    juce::Label padNumberLabel;
    juce::Label nameLabel;
    juce::Label noteCaption { {}, "NOTE" };
    BarField noteSlider;
    juce::TextButton learnButton { "LEARN" };
    juce::Label voicesCaption { {}, "VOICES" };
    BarField voicesSlider;
    juce::Label velocityCaption { {}, "VEL" };
    BarField velocitySlider; // velocity tracking, 0 .. 1 shown in percent
    juce::Label volumeCaption { {}, "VOL" };
    BarField volumeSlider;
    juce::Label outputCaption { {}, "OUT" };
    juce::ComboBox outputBox;
    juce::Label chokeCaption { {}, "CHOKE" };
    juce::ComboBox chokeBox;
    juce::ToggleButton modeToggle; // on: one-shot, off: gate
    juce::Label modeLabel;

    static constexpr float designHeight = 64.0f;

private:
    void loadPadIntoControls (const DrumPad& pad);
    void followBar (juce::Slider& bar, double padValue, double& shown);
    void showMode (bool oneShot);
    void showNoteSharing (bool hintIfShared);
    void setUpBar (juce::Slider& bar, double minimum, double maximum, double step, bool typable);
    void setUpCaption (juce::Label& caption);
    void setUpChoice (juce::ComboBox& box);

    DrumPad* currentPad = nullptr;
    // Hides the note hint; a member timer, not a posted callback, so nothing outlives the strip.
    void timerCallback() override;
    double shownVolumeDb = 0.0, shownVelocityTracking = 0.0; // what the bars last showed of the pad

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadSettingsStrip)
};
