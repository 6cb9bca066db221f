#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The set-up every panel's knobs share: a rotary drag knob without a text box that snaps to its
// step and returns to its default on a double-click (or Alt-click), with a centred caption.
class RotaryKnob
{
public:
    static void configure (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                           double minimum, double maximum, double defaultValue, double step);
};
