#pragma once

#include "pad/DrumPad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The selected pad's insert effects: compressor (with its gain-reduction meter), EQ, distortion
// and reverb, each with a switch and a few knobs.
//
// The panel has no listeners: the editor's refresh timer calls applyToPad. A control is written
// into the pad only when its value differs from the one the panel last loaded or wrote, so a
// state restore or kit load that changes the pad behind the panel is never overwritten by a
// control the user did not touch.
class FxPanel : public juce::Component
{
public:
    FxPanel();

    // A null pad leaves the controls as they are.
    void setPad (DrumPad* pad);
    void refreshFromPad();
    void applyToPad();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    juce::Slider thresholdSlider, ratioSlider;
    juce::Label thresholdLabel, ratioLabel;
    juce::Label compressorTitle;
    juce::ToggleButton compressorToggle;

    juce::Slider eqLowSlider, eqMidSlider, eqHighSlider;
    juce::Label eqLowLabel, eqMidLabel, eqHighLabel;
    juce::Label eqTitle;
    juce::ToggleButton eqToggle;

    juce::Slider driveSlider, mixSlider;
    juce::Label driveLabel, mixLabel;
    juce::Label distortionTitle;
    juce::ToggleButton distortionToggle;

    juce::Slider reverbSizeSlider, reverbDecaySlider;
    juce::Label reverbSizeLabel, reverbDecayLabel;
    juce::Label reverbTitle;
    juce::ToggleButton reverbToggle;

    DrumPad* currentPad = nullptr;
    float gainReductionDb = 0.0f;    // written by the editor, drawn by the meter
    juce::Rectangle<int> meterBounds; // the meter strip, set by resized

    // The meter bar: the filled fraction of the track and its colour for a gain reduction.
    static float meterFraction (float gainReductionDb) noexcept;
    static juce::Colour meterColour (float fraction) noexcept;

private:
    // One control and the pad field it edits, with the value the pad was last known to hold.
    struct KnobBinding
    {
        juce::Slider* slider;
        std::atomic<float> DrumPad::* field;
        float knownValue;
    };

    struct SwitchBinding
    {
        juce::ToggleButton* toggle;
        std::atomic<bool> DrumPad::* field;
        bool knownValue;
    };

    struct Scale
    {
        explicit Scale (int height);
        float s;
        int headerHeight, captionRowHeight, switchWidth, switchHeight, titleRowHeight, meterWidth;
        float titleFontHeight, captionFontHeight;
    };

    void setupKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                    double minimum, double maximum, double defaultValue, double step);
    void setupTitle (juce::Label& title, const juce::String& text);
    void setupSwitch (juce::ToggleButton& toggle);
    void dimTitlesOfEffectsThatAreOff();
    void layoutSection (juce::Rectangle<int> cell, juce::Label& title, juce::ToggleButton& toggle,
                        std::initializer_list<juce::Slider*> knobs, std::initializer_list<juce::Label*> captions,
                        const Scale& scale);

    std::array<KnobBinding, 9> knobBindings;
    std::array<SwitchBinding, 4> switchBindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPanel)
};
