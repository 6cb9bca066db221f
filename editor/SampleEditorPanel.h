#pragma once

#include "WaveformDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class DrumPad;

// Edits the selected pad's envelope, pitch, pan and low-pass with eight knobs and shows its
// sample with the envelope drawn over it. A moved knob is written straight into the pad.
class SampleEditorPanel : public juce::Component,
                          private juce::Slider::Listener
{
public:
    SampleEditorPanel();
    ~SampleEditorPanel() override;

    // Shows the pad in the controls; null keeps the controls as they are and ignores knob moves.
    void setPad (DrumPad* pad);
    DrumPad* getPad() const noexcept { return currentPad; }

    // Loads the current pad into the controls again (after its sample or settings changed).
    void refreshFromPad();

    void paint (juce::Graphics& g) override;
    void resized() override;

    WaveformDisplay waveformDisplay;
    juce::Slider attackSlider, decaySlider, sustainSlider, releaseSlider;
    juce::Label attackLabel, decayLabel, sustainLabel, releaseLabel;
    juce::Slider pitchSlider, panSlider, cutoffSlider, resoSlider;
    juce::Label pitchLabel, panLabel, cutoffLabel, resoLabel;
    juce::Label titleLabel { {}, "Sample Editor" };
    juce::Label padNameLabel;

    // Every size below is scaled by height / designHeight.
    static constexpr float designHeight = 280.0f;

private:
    struct Knob
    {
        juce::Slider& slider;
        juce::Label& label;
        const char* caption;
        double minimum, maximum, defaultValue, step;
        std::atomic<float> DrumPad::* field;
    };

    void sliderValueChanged (juce::Slider* slider) override;
    void setupKnob (juce::Slider& slider, juce::Label& label, const juce::String& caption,
                    double minimum, double maximum, double defaultValue, double step);
    void loadPadIntoControls (const DrumPad& pad);
    void copyEnvelopeToDisplay (const DrumPad& pad);

    DrumPad* currentPad = nullptr;
    const std::vector<Knob> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleEditorPanel)
};
