#pragma once

#include "engine/ParameterText.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A control's value as text: for a knob, shown with its unit in a bubble that follows the knob
// while the mouse is over it or turns it; for any slider, typed into a field that a double-click
// or a Ctrl-click (Cmd-click) opens over the control, and read as the host's parameters read
// text ("-6 dB", "300 ms", "-2 st", "440 Hz"). Return takes the typed value, as one drag of the
// control; Escape or clicking away keeps the old one. An Alt-click returns the control to the
// default its double-click returned it to before.
class ValueEntry : public juce::MouseListener
{
public:
    struct Text
    {
        std::function<juce::String (double)> format;
        std::function<double (const juce::String&)> parse;
    };

    // The text a host parameter shows and reads for its plain values.
    static Text of (const juce::RangedAudioParameter& parameter);
    // The text of a setting with this unit.
    static Text of (ValueUnit unit);

    // `bubbleParent` (may be null: no bubble) is the component the bubble is drawn in.
    ValueEntry (juce::Slider& slider, Text text, juce::Component* bubbleParent);
    ~ValueEntry() override;

    juce::Slider& getSlider() const noexcept { return slider; }

    // Called after a typed value has moved the control.
    std::function<void()> onEntered;

    // Opens the field with the value's text selected, as a Ctrl-click does.
    void openField();
    juce::TextEditor* getField() const noexcept { return field.get(); }

    // What Return does with the field's text: a number the text means moves the control there;
    // text without one changes nothing.
    void enter (const juce::String& typed);

    // What the slider's presses do besides its own handling (it tells its listeners after itself).
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

private:
    void closeField();

    juce::Slider& slider;
    const Text text;
    const bool resets;
    std::unique_ptr<juce::TextEditor> field;

    JUCE_DECLARE_NON_COPYABLE (ValueEntry)
};
