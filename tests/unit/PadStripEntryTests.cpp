/*
 * Drives the pad settings strip of a real editor and checks what reaches the processor's pads.
 * Each test builds its own processor and then an editor on it, so pads start from their defaults
 * and the editor goes first at the end. Input goes in as text set on a bar's label, as made-up
 * mouse events or as a direct call to the strip. Results are read back from the pads' atomics, the
 * bars' values and the strip's hint and caption.
 */
#include "editor/KovaltoEditor.h"
#include "engine/KovaltoProcessor.h"
#include "support/ComponentImages.h"

#include <gtest/gtest.h>

namespace
{
    // Types into a bar's own text box and presses Return, as the user does.
    void typeInto (juce::Slider& bar, const juce::String& text)
    {
        for (auto* child : bar.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
            {
                // The synchronous notification runs the label's listeners before this returns, so
                // callers can check the result on the next line without a message loop.
                box->setText (text, juce::sendNotificationSync);
                return;
            }
        ADD_FAILURE() << "the bar has no text box";
    }

    // The left button held since a press at the centre, moved by `offset`: a drag, as the mouse
    // source reports it once the pointer has moved.
    juce::MouseEvent heldDrag (juce::Component& component, juce::Point<float> offset)
    {
        const auto press = images::mouseEvent (component, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        // Only the position moves: the press position and time stay those of the press, so the
        // distance from the press is exactly `offset`. The last two arguments are one click and
        // "has been dragged".
        return { press.source, press.position + offset, press.mods, press.pressure, press.orientation, press.rotation,
                 press.tiltX, press.tiltY, &component, &component, press.eventTime, press.mouseDownPosition,
                 press.mouseDownTime, 1, true };
    }
}

TEST (NoteEntry, RefusesWhatIsNoNoteAndSaysWhy)
{
    KovaltoProcessor processor;
    KovaltoEditor editor (processor);
    auto& strip = editor.padSettingsStrip;
    ASSERT_EQ (processor.pads[0].midiNote.load(), 36);

    for (const char* bad : { "H9", "200", "-1", "C9", "kick", "" })
    {
        SCOPED_TRACE (bad);
        // Hidden before each entry, so a hint left over from the previous one cannot satisfy the
        // check below.
        strip.noteHint.setVisible (false);
        typeInto (strip.noteSlider, bad);
        EXPECT_EQ (processor.pads[0].midiNote.load(), 36);
        EXPECT_EQ (strip.noteSlider.getTextFromValue (strip.noteSlider.getValue()), "36  C1");
        // For empty text only the unchanged note and display are checked; whether a hint shows is
        // left open.
        if (juce::String (bad).isNotEmpty())
        {
            EXPECT_TRUE (strip.noteHint.isVisible());
            EXPECT_TRUE (strip.noteHint.getText().contains (bad)) << strip.noteHint.getText();
        }
    }

    // Good ones are taken: numbers and names, and nothing warns when no other pad plays the note.
    const std::pair<const char*, int> good[] { { "70", 70 }, { "a#4", 82 }, { "G8", 127 }, { "C-2", 0 } };
    // Names count twelve notes an octave from C-2 = 0: a#4 is (4 + 2) * 12 + 10 = 82, and G8 is
    // 127, the top of the range. C9 would be 132, which is why it is among the refused ones.
    for (const auto& [text, note] : good)
    {
        SCOPED_TRACE (text);
        strip.noteHint.setVisible (false);
        typeInto (strip.noteSlider, text);
        EXPECT_EQ (processor.pads[0].midiNote.load(), note);
        EXPECT_FALSE (strip.noteHint.isVisible());
    }
}

TEST (NoteEntry, WarnsWhenAnotherPadPlaysTheNote)
{
    KovaltoProcessor processor;
    KovaltoEditor editor (processor);
    auto& strip = editor.padSettingsStrip;
    // Pads are indexed from 0 but named from 1 in the texts, so pads[1] is "pad 2" below.
    const int snareNote = processor.pads[1].midiNote.load();
    const auto snare = processor.pads[1].getLabel().name;

    editor.selectPad (0);
    typeInto (strip.noteSlider, juce::String (snareNote));
    EXPECT_EQ (processor.pads[0].midiNote.load(), snareNote); // taken, with a warning
    ASSERT_TRUE (strip.noteHint.isVisible());
    EXPECT_TRUE (strip.noteHint.getText().contains ("pad 2 (" + snare + ")")) << strip.noteHint.getText();

    // The caption stays marked for as long as the note is shared, also on the other pad.
    EXPECT_TRUE (strip.noteCaption.getTooltip().contains ("pad 2"));
    editor.selectPad (1);
    EXPECT_TRUE (strip.noteCaption.getTooltip().contains ("pad 1")) << strip.noteCaption.getTooltip();

    // A learned note warns the same way.
    editor.selectPad (2);
    strip.noteHint.setVisible (false);
    // Set without a notification, so only the button's state changes; the learned note is then
    // handed over by the direct call.
    strip.learnButton.setToggleState (true, juce::dontSendNotification);
    strip.noteLearned (snareNote);
    EXPECT_TRUE (strip.noteHint.isVisible());
    EXPECT_TRUE (strip.noteHint.getText().contains ("pad 1")) << strip.noteHint.getText();

    // Moved to a free note, nothing is marked.
    typeInto (strip.noteSlider, "100");
    // Pads 1 and 2 still share their note here: the mark concerns the selected pad only.
    EXPECT_TRUE (strip.noteCaption.getTooltip().isEmpty());
}

TEST (BarField, AVerticalDragMovesABarAsAHorizontalOneDoes)
{
    KovaltoProcessor processor;
    KovaltoEditor editor (processor);
    auto& strip = editor.padSettingsStrip;

    for (auto* bar : { &strip.noteSlider, &strip.voicesSlider, &strip.velocitySlider, &strip.volumeSlider })
    {
        SCOPED_TRACE (bar->getTextFromValue (bar->getValue()));
        const std::pair<juce::Point<float>, int> drags[] {
            { { 30.0f, 0.0f }, +1 }, { { 0.0f, -30.0f }, +1 }, { { -30.0f, 0.0f }, -1 }, { { 0.0f, 30.0f }, -1 },
        };
        for (const auto& [offset, direction] : drags)
        {
            // Starting from the middle leaves room to move either way; at an end of the range, one
            // direction could not change the value.
            bar->setValue (bar->proportionOfLengthToValue (0.5), juce::sendNotificationSync);
            const double start = bar->getValue();
            bar->mouseDown (images::mouseEvent (*bar, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
            bar->mouseDrag (heldDrag (*bar, offset * 0.5f));
            bar->mouseDrag (heldDrag (*bar, offset));
            bar->mouseUp (heldDrag (*bar, offset));
            // Reduces the change to its sign, as only the direction is compared. Screen y grows
            // downwards, so the offset of -30 is an upward drag and must raise the value.
            EXPECT_EQ (bar->getValue() > start ? 1 : bar->getValue() < start ? -1 : 0, direction)
                << offset.toString() << ": " << start << " -> " << bar->getValue();
        }
    }
}

TEST (NoteEntry, TypingWhatTheNoteAndVoicesFieldsShowSetsTheSameValue)
{
    KovaltoProcessor processor;
    KovaltoEditor editor (processor);
    auto& strip = editor.padSettingsStrip;

    const std::pair<juce::Slider*, std::function<int()>> fields[] {
        { &strip.noteSlider, [&] { return processor.pads[0].midiNote.load(); } },
        { &strip.voicesSlider, [&] { return processor.pads[0].voices.load(); } },
    };
    for (const auto& [field, setting] : fields)
        for (int value = (int) field->getMinimum(); value <= (int) field->getMaximum(); ++value)
        {
            const auto shown = field->getTextFromValue (value);
            // Moves the field away first, to its maximum when the minimum is tested and to its
            // minimum otherwise. Without this, a refused entry could pass because the value was
            // already there.
            field->setValue (value == (int) field->getMinimum() ? field->getMaximum() : field->getMinimum(), juce::sendNotificationSync);
            typeInto (*field, shown);
            ASSERT_EQ (setting(), value) << shown;
        }
}
