#pragma once

#include "VuMeter.h"
#include "kit/PadSettingRanges.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The strip along the bottom of the window: master Volume, Tune and Pan, the OUTPUTS switch
// (STEREO: every pad through the main pair; MULTI: each pad through its own output), the limiter
// switch and the output level meter. The panel touches no shared data: the editor shows the
// processor's settings in it and copies changed controls back.
class MasterPanel : public juce::Component
{
public:
    struct Settings
    {
        float volume = PadSettingRanges::masterVolume.defaultValue; // linear gain
        float tune = PadSettingRanges::masterTune.defaultValue;     // semitones
        float pan = PadSettingRanges::masterPan.defaultValue;       // -1 .. +1
        bool limiterEnabled = true;
        bool multiOut = false;

        bool operator== (const Settings& other) const noexcept
        {
            return volume == other.volume && tune == other.tune && pan == other.pan
                && limiterEnabled == other.limiterEnabled && multiOut == other.multiOut;
        }
        bool operator!= (const Settings& other) const noexcept { return ! operator== (other); }
    };

    MasterPanel();

    // Sets the controls without notification; values are snapped and clamped to the knobs' ranges.
    void showSettings (const Settings& settings);
    Settings getSettings() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider masterVolumeSlider, masterTuneSlider, masterPanSlider;
    juce::Label volumeLabel, tuneLabel, panLabel;
    juce::Label masterTitleLabel { {}, "MASTER" };
    juce::ToggleButton limiterToggle;
    juce::Label limiterLabel { {}, "LIMITER" };
    juce::ToggleButton outputsToggle; // on: MULTI
    juce::Label outputsLabel { {}, "OUTPUTS" };
    juce::Label outputsModeLabel;     // "STEREO" or "MULTI"
    VuMeter levelMeter;

private:
    void showOutputsMode();
    void setupKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text, const FloatSettingRange& range);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPanel)
};
