/*
 * Sets up sliders and captions as matching knobs and pairs a drag's start and end for the host.
 * The range overload converts its floats, hands them to the plain one, then adds the skew.
 */
#include "RotaryKnob.h"

#include "Palette.h"

void RotaryKnob::configure (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                            double minimum, double maximum, double defaultValue, double step)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The range comes before the value because setValue clamps and snaps to the range in force.
    slider.setRange (minimum, maximum, step);
    slider.setValue (defaultValue, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, defaultValue);
    slider.setTitle (text); // the knob's name for screen readers; the caption shows it

    caption.setText (text, juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, Palette::textDim);
    caption.setJustificationType (juce::Justification::centred);
}

double RotaryKnob::knobValue (float value)
{
    // The decimal the float was written as: 0.01f widened directly would make the knob snap to
    // multiples of 0.0099999998.
    return juce::String (value).getDoubleValue();
}

void RotaryKnob::configure (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                            const FloatSettingRange& range)
{
    configure (slider, caption, text, knobValue (range.minimum), knobValue (range.maximum),
               knobValue (range.defaultValue), knobValue (range.step));

    // Must follow setRange, since the skew is worked out from the ends set there.
    if (range.isSkewed())
        slider.setSkewFactorFromMidPoint (knobValue (range.midPoint));
}

void RotaryKnob::Gesture::begin (juce::AudioProcessorParameter* parameter)
{
    // Closes a gesture still open, so a second begin cannot leave the first parameter without its
    // end.
    end();
    active = parameter;

    if (active != nullptr)
        active->beginChangeGesture();
}

void RotaryKnob::Gesture::end()
{
    // Cleared before the call, so a repeated end or the destructor finds null and does nothing.
    if (active != nullptr)
        std::exchange (active, nullptr)->endChangeGesture();
}
