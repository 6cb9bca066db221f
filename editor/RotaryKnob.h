#pragma once

#include "kit/PadSettingRanges.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The set-up every panel's knobs share: a rotary drag knob without a text box that snaps to its
// step and returns to its default on a double-click (or Alt-click), with a centred caption.
class RotaryKnob
{
public:
    static void configure (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                           double minimum, double maximum, double defaultValue, double step);

    // The same for a setting with a shared range, skewed where the range is.
    static void configure (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                           const FloatSettingRange& range);

    // A range's float as the knob's double.
    static double knobValue (float value);

    // A knob's drag (a double-click reset and a wheel turn are drags too) as one host gesture,
    // ended on the parameter it began on even if the knob was pointed elsewhere meanwhile.
    class Gesture
    {
    public:
        ~Gesture() { end(); }

        void begin (juce::AudioProcessorParameter* parameter);
        void end();

    private:
        juce::AudioProcessorParameter* active = nullptr;
    };
};
