#pragma once

#include "RotaryKnob.h"
#include "WaveformDisplay.h"
#include "engine/HostParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class DrumPad;

// Edits the selected pad's envelope, pitch, pan and low-pass with eight knobs and shows its
// sample with the envelope drawn over it. A moved knob is written straight into the pad: through
// the pad's host parameters when it has them, so that each drag is a gesture the host records.
class SampleEditorPanel : public juce::Component,
                          private juce::Slider::Listener
{
public:
    SampleEditorPanel();
    ~SampleEditorPanel() override;

    // Shows the pad in the controls; null keeps the controls as they are and ignores knob moves.
    // Without parameters the knobs write the pad's fields themselves.
    void setPad (DrumPad* pad, const HostParameters::PadParameters* parameters = nullptr);
    DrumPad* getPad() const noexcept { return currentPad; }

    // Loads the current pad into the controls again (after its sample or settings changed).
    void refreshFromPad();

    // Moves the knobs whose setting changed elsewhere (host automation) since they last showed
    // it, except one the user is holding.
    void followPad();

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
        const FloatSettingRange& range;
        std::atomic<float> DrumPad::* field;
        HostParameters::PadSetting setting;
    };

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void setupKnob (const Knob& knob);
    void loadPadIntoControls (const DrumPad& pad);
    void copyEnvelopeToDisplay (const DrumPad& pad);
    SettingParameter* parameterFor (const Knob& knob) const;

    DrumPad* currentPad = nullptr;
    const HostParameters::PadParameters* currentParameters = nullptr;
    const std::vector<Knob> knobs;
    std::vector<float> shownValues; // each knob's setting when the knob last showed or set it
    RotaryKnob::Gesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleEditorPanel)
};
