/*
 * Adds typed entry, an Alt-click reset and a value bubble to an existing slider by listening to
 * its mouse events. A Text pair converts values to words and back for both the bubble and the
 * field. The field is placed in the slider's parent; Return goes through enter, while Escape and
 * lost focus go straight to closeField, where all three end. The slider, and the parameter behind
 * a parameter's Text, are held by reference and must outlive their users.
 */
#include "ValueEntry.h"

#include "Palette.h"

ValueEntry::Text ValueEntry::of (const juce::RangedAudioParameter& parameter)
{
    // The parameter's text functions work on its 0..1 range, so plain values are converted on the
    // way in and out.
    return { [&parameter] (double value) { return parameter.getText (parameter.convertTo0to1 ((float) value), 32); },
             [&parameter] (const juce::String& typed) {
                 return (double) parameter.convertFrom0to1 (parameter.getValueForText (typed));
             } };
}

ValueEntry::Text ValueEntry::of (ValueUnit unit)
{
    return { [unit] (double value) { return ParameterText::format (unit, (float) value); },
             [unit] (const juce::String& typed) { return (double) ParameterText::parse (unit, typed); } };
}

ValueEntry::ValueEntry (juce::Slider& sliderToEdit, Text textOfValues, juce::Component* bubbleParent)
    : slider (sliderToEdit), text (std::move (textOfValues)), resets (sliderToEdit.isDoubleClickReturnEnabled())
{
    // A double-click types; the reset moves to the Alt-click, which this entry handles.
    slider.setDoubleClickReturnValue (false, slider.getDoubleClickReturnValue());
    slider.setTooltip (slider.getTooltip() + (slider.getTooltip().isEmpty() ? "" : "\n")
                       + (resets ? "Double-click to type a value; Alt-click for the default" : "Double-click to type a value"));

    if (bubbleParent != nullptr && slider.isRotary())
    {
        slider.textFromValueFunction = text.format;
        slider.setPopupDisplayEnabled (true, true, bubbleParent, 1500);
    }

    slider.addMouseListener (this, false);
}

ValueEntry::~ValueEntry()
{
    slider.removeMouseListener (this);
}

void ValueEntry::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;

    // With both keys held, Command or Ctrl wins and the field opens.
    if (event.mods.isCommandDown())
        openField();
    else if (event.mods.isAltDown() && resets)
        slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync); // within the drag the press began
}

void ValueEntry::mouseDoubleClick (const juce::MouseEvent&)
{
    openField();
}

void ValueEntry::openField()
{
    auto* parent = slider.getParentComponent();
    if (parent == nullptr)
        return;

    field = std::make_unique<juce::TextEditor>();
    field->setColour (juce::TextEditor::backgroundColourId, Palette::background.darker (0.5f));
    field->setColour (juce::TextEditor::textColourId, Palette::text);
    field->setColour (juce::TextEditor::outlineColourId, Palette::accentGreen);
    field->setColour (juce::TextEditor::focusedOutlineColourId, Palette::accentGreen);
    field->setJustification (juce::Justification::centred);
    field->setText (text.format (slider.getValue()), false);
    field->setTooltip ("Type a value and press Return (Escape: keep the old one)");

    const int height = juce::jlimit (16, 24, slider.getHeight());
    // The slider's bounds are in its parent's coordinates, which suits a field added to that
    // parent. A 40 by 60 knob gets a 64 by 24 field on the same centre.
    field->setBounds (slider.getBounds().withSizeKeepingCentre (juce::jmax (slider.getWidth(), 64), height));
    field->onReturnKey = [this] { enter (field->getText()); };
    field->onEscapeKey = [this] { closeField(); };
    field->onFocusLost = [this] { closeField(); };

    parent->addAndMakeVisible (*field);
    field->grabKeyboardFocus();
    field->selectAll();
}

void ValueEntry::enter (const juce::String& typed)
{
    // A number, or a word the control shows itself ("C", "-inf dB"); other text means nothing.
    const auto value = text.parse (typed);
    // Text without a digit counts only if its parsed value formats back to the same word, so a
    // parser's fallback value for a meaningless word does not move the control.
    if (typed.containsAnyOf ("0123456789") || text.format (value).equalsIgnoreCase (typed.trim()))
    {
        // One drag from the control's own point of view: the host hears one gesture.
        const juce::Slider::ScopedDragNotification drag (slider);
        slider.setValue (value, juce::sendNotificationSync);
    }

    if (onEntered)
        onEntered();

    closeField();
}

void ValueEntry::closeField()
{
    if (field == nullptr)
        return;

    // The field may be the caller (its Return or focus callback): it goes once the call is over.
    auto closing = std::shared_ptr<juce::TextEditor> (field.release());
    closing->setVisible (false);
    juce::MessageManager::callAsync ([closing] {});
}
