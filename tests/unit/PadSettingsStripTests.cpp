/*
 * Plays the user's part against a pad settings strip and checks what reaches the pad, what the
 * strip shows, how note text is parsed and when MIDI learn ends. The strip works on the DrumPad
 * handed to setPad, which fills the controls; a control change writes back to that pad, and
 * refreshFromPad reads it again. The two table-driven tests snapshot the pad's fields and compare
 * them after acting, so a stray write fails as surely as a wrong value. Slider, box and toggle
 * changes are sent synchronously, so results can be read without running a message loop.
 */
#include "editor/PadSettingsStrip.h"
#include "pad/DrumPad.h"
#include "support/ComponentImages.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // Every pad field the strip edits, as one comparable record.
    struct PadFields
    {
        juce::String name;
        int midiNote, voices, outputBus, chokeGroup;
        float volume, velocityTracking;
        bool oneShot;

        // The values fill PadFields by position, so their order has to match the declarations
        // above: two swapped ints would still compile and compare the wrong fields. The label's
        // colour is not part of the record and needs its own check.
        static PadFields of (const DrumPad& pad)
        {
            return { pad.getLabel().name, pad.midiNote.load(), pad.voices.load(), pad.outputBus.load(),
                     pad.chokeGroup.load(), pad.volume.load(), pad.velocityTracking.load(), pad.oneShot.load() };
        }
    };

    // Uses EXPECT rather than ASSERT, so one run reports all the fields that differ.
    void expectFields (const PadFields& actual, const PadFields& expected)
    {
        EXPECT_EQ (actual.name, expected.name);
        EXPECT_EQ (actual.midiNote, expected.midiNote);
        EXPECT_EQ (actual.voices, expected.voices);
        EXPECT_EQ (actual.outputBus, expected.outputBus);
        EXPECT_EQ (actual.chokeGroup, expected.chokeGroup);
        // Volume gets the wider tolerance because it passes through decibels and back: -6 dB comes
        // out as a gain of about 0.501, with rounding on the way.
        EXPECT_NEAR (actual.volume, expected.volume, 1.0e-4f);
        EXPECT_NEAR (actual.velocityTracking, expected.velocityTracking, 1.0e-6f);
        EXPECT_EQ (actual.oneShot, expected.oneShot);
    }

    // Picks an item by its visible text, so the cases depend on neither item order nor item ids.
    // The synchronous notification means the strip's handler has run by the time this returns.
    void selectByText (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.setSelectedItemIndex (i, juce::sendNotificationSync);
        // FAIL leaves this helper but not the calling test, which goes on to compare the fields
        // and may report a second failure.
        FAIL() << "no item " << text;
    }

    // What a user does in the name field: click, type, then Enter (keep) or Escape (discard).
    // The text editor posts the key as a message; this is what the label does with it.
    void typeName (juce::Label& label, const juce::String& text, bool keep)
    {
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, true);
        // The argument means "discard", hence the negation. The label deletes its editor here, so
        // the pointer above must not be used afterwards.
        label.hideEditor (! keep);
    }
}

TEST (PadSettingsStrip, EachControlWritesItsPadFieldAndNothingElse)
{
    struct Case
    {
        const char* what;
        std::function<void (PadSettingsStrip&)> userAction;
        // Edits the snapshot, not the pad: it states the one difference the user's action may
        // make.
        std::function<void (PadFields&)> expectedChange;
    };

    // Notes count from C-2 = 0, so D#2 is 12 * (2 + 2) + 3 = 51. Choke groups are shown from 1 but
    // stored from 0: item "8" stores 7. Values past a slider's end are expected to land on that
    // end, as 300 does on note 127.
    const Case cases[] {
        { "note dragged", [] (auto& s) { s.noteSlider.setValue (38.0, juce::sendNotificationSync); },
          [] (auto& f) { f.midiNote = 38; } },
        { "note typed as a name", [] (auto& s) { s.noteSlider.setValue (s.noteSlider.getValueFromText ("D#2"), juce::sendNotificationSync); },
          [] (auto& f) { f.midiNote = 51; } },
        { "note past the top", [] (auto& s) { s.noteSlider.setValue (300.0, juce::sendNotificationSync); },
          [] (auto& f) { f.midiNote = 127; } },
        { "voices up to 16", [] (auto& s) { s.voicesSlider.setValue (16.0, juce::sendNotificationSync); },
          [] (auto& f) { f.voices = 16; } },
        { "voices below 1", [] (auto& s) { s.voicesSlider.setValue (0.0, juce::sendNotificationSync); },
          [] (auto& f) { f.voices = 1; } },
        { "volume -6 dB", [] (auto& s) { s.volumeSlider.setValue (-6.0, juce::sendNotificationSync); },
          [] (auto& f) { f.volume = juce::Decibels::decibelsToGain (-6.0f); } },
        { "volume to the bottom: silence", [] (auto& s) { s.volumeSlider.setValue (-100.0, juce::sendNotificationSync); },
          [] (auto& f) { f.volume = 0.0f; } },
        { "volume past +6 dB", [] (auto& s) { s.volumeSlider.setValue (20.0, juce::sendNotificationSync); },
          [] (auto& f) { f.volume = juce::Decibels::decibelsToGain (6.0f); } },
        { "velocity tracking 40 %", [] (auto& s) { s.velocitySlider.setValue (0.4, juce::sendNotificationSync); },
          [] (auto& f) { f.velocityTracking = 0.4f; } },
        { "velocity tracking below 0 %", [] (auto& s) { s.velocitySlider.setValue (-1.0, juce::sendNotificationSync); },
          [] (auto& f) { f.velocityTracking = 0.0f; } },
        { "velocity tracking double-clicked", [] (auto& s) {
              // Moved without a notification, so the pad is not written here and it is the
              // double-click that has to bring the slider back to 1.0.
              s.velocitySlider.setValue (0.2, juce::dontSendNotification);
              s.velocitySlider.mouseDoubleClick (images::mouseEvent (s.velocitySlider, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))); },
          [] (auto& f) { f.velocityTracking = 1.0f; } },
        { "output Toms", [] (auto& s) { selectByText (s.outputBox, "Toms"); }, [] (auto& f) { f.outputBus = 4; } },
        { "output Perc", [] (auto& s) { selectByText (s.outputBox, "Perc"); }, [] (auto& f) { f.outputBus = 6; } },
        { "choke group 1", [] (auto& s) { selectByText (s.chokeBox, "1"); }, [] (auto& f) { f.chokeGroup = 0; } },
        { "choke group 8", [] (auto& s) { selectByText (s.chokeBox, "8"); }, [] (auto& f) { f.chokeGroup = 7; } },
        { "gate", [] (auto& s) { s.modeToggle.setToggleState (false, juce::sendNotificationSync); },
          [] (auto& f) { f.oneShot = false; } },
        { "name, Enter keeps it", [] (auto& s) { typeName (s.nameLabel, "Floor Tom", true); },
          [] (auto& f) { f.name = "Floor Tom"; } },
        { "name, Escape cancels", [] (auto& s) { typeName (s.nameLabel, "Oops", false); },
          [] (auto&) {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new pad and strip for every case keep one case's edits out of the next. The pad is
        // declared first, so it outlives the strip that points to it.
        DrumPad pad;
        pad.setLabel ("Tom", juce::Colours::red);
        pad.midiNote = 45;
        pad.chokeGroup = 3;
        pad.outputBus = 2;
        pad.volume = 0.8f;

        PadSettingsStrip strip;
        strip.setSize (487, 64);
        strip.setPad (&pad, 4);

        // Taken after setPad, so a write made by setPad itself would already be included; the next
        // test takes its snapshot before that call.
        auto expected = PadFields::of (pad);
        c.expectedChange (expected);
        c.userAction (strip);
        expectFields (PadFields::of (pad), expected);
        // Name and colour are set together through setLabel, so a rename has to hand the old
        // colour back.
        EXPECT_EQ (pad.getLabel().colour, juce::Colours::red);
        // The prefix of the case's description switches this check on, so rewording a name case
        // can drop it. After Escape the label must show "Tom" again, not the discarded text.
        if (juce::String (c.what).startsWith ("name"))
        {
            EXPECT_EQ (strip.nameLabel.getText(), expected.name);
        }
    }
}

TEST (PadSettingsStrip, ShowsThePadsValuesClampedToWhatTheControlsCanShowAndWritesNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (DrumPad&)> set;
        std::function<juce::String (PadSettingsStrip&)> shown;
        const char* expected;
    };

    // Sliders clamp what they show: a gain of 4 is about +12 dB and reads "+6.0 dB". The boxes do
    // not clamp: bus 9 reads "Bus 9" and choke group 12 reads "13".
    const Case cases[] {
        { "note 36", [] (auto& p) { p.midiNote = 36; }, [] (auto& s) { return s.noteSlider.getTextFromValue (s.noteSlider.getValue()); }, "36  C1" },
        { "note 0", [] (auto& p) { p.midiNote = 0; }, [] (auto& s) { return s.noteSlider.getTextFromValue (s.noteSlider.getValue()); }, "0  C-2" },
        { "note beyond 127", [] (auto& p) { p.midiNote = 300; }, [] (auto& s) { return s.noteSlider.getTextFromValue (s.noteSlider.getValue()); }, "127  G8" },
        { "volume 1", [] (auto& p) { p.volume = 1.0f; }, [] (auto& s) { return s.volumeSlider.getTextFromValue (s.volumeSlider.getValue()); }, "0.0 dB" },
        { "volume 0", [] (auto& p) { p.volume = 0.0f; }, [] (auto& s) { return s.volumeSlider.getTextFromValue (s.volumeSlider.getValue()); }, "-inf dB" },
        { "volume 4 (+12 dB)", [] (auto& p) { p.volume = 4.0f; }, [] (auto& s) { return s.volumeSlider.getTextFromValue (s.volumeSlider.getValue()); }, "+6.0 dB" },
        { "velocity tracking 0.25", [] (auto& p) { p.velocityTracking = 0.25f; }, [] (auto& s) { return s.velocitySlider.getTextFromValue (s.velocitySlider.getValue()); }, "25 %" },
        { "velocity tracking beyond 1", [] (auto& p) { p.velocityTracking = 3.0f; }, [] (auto& s) { return s.velocitySlider.getTextFromValue (s.velocitySlider.getValue()); }, "100 %" },
        { "voices 40", [] (auto& p) { p.voices = 40; }, [] (auto& s) { return juce::String (s.voicesSlider.getValue()); }, "16" },
        { "voices 0", [] (auto& p) { p.voices = 0; }, [] (auto& s) { return juce::String (s.voicesSlider.getValue()); }, "1" },
        { "output main", [] (auto& p) { p.outputBus = 0; }, [] (auto& s) { return s.outputBox.getText(); }, "Main" },
        { "output 3", [] (auto& p) { p.outputBus = 3; }, [] (auto& s) { return s.outputBox.getText(); }, "HiHat" },
        { "an output the plug-in lacks", [] (auto& p) { p.outputBus = 9; }, [] (auto& s) { return s.outputBox.getText(); }, "Bus 9" },
        { "no choke group", [] (auto& p) { p.chokeGroup = -1; }, [] (auto& s) { return s.chokeBox.getText(); }, "None" },
        { "choke group 0", [] (auto& p) { p.chokeGroup = 0; }, [] (auto& s) { return s.chokeBox.getText(); }, "1" },
        { "choke group beyond the list", [] (auto& p) { p.chokeGroup = 12; }, [] (auto& s) { return s.chokeBox.getText(); }, "13" },
        { "gate", [] (auto& p) { p.oneShot = false; }, [] (auto& s) { return s.modeLabel.getText(); }, "GATE" },
        { "one-shot", [] (auto& p) { p.oneShot = true; }, [] (auto& s) { return s.modeLabel.getText(); }, "ONE-SHOT" },
        { "name", [] (auto& p) { p.setLabel ("Ride Bell", {}); }, [] (auto& s) { return s.nameLabel.getText(); }, "Ride Bell" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DrumPad pad;
        c.set (pad);
        // Taken before the strip sees the pad. A pad with 40 voices is shown as 16 but must still
        // hold 40 at the end; a slider that notified while being filled would write the clamped
        // value back.
        const auto before = PadFields::of (pad);

        // Shown on selection, and again on a refresh after the pad changed behind the strip.
        PadSettingsStrip strip;
        strip.setPad (&pad, 0);
        EXPECT_EQ (c.shown (strip), c.expected);

        DrumPad changedBehind;
        PadSettingsStrip refreshed;
        refreshed.setPad (&changedBehind, 0);
        c.set (changedBehind);
        // Taken between the change and the refresh, so that a write by refreshFromPad would show.
        const auto changedFields = PadFields::of (changedBehind);
        refreshed.refreshFromPad();
        EXPECT_EQ (c.shown (refreshed), c.expected);

        expectFields (PadFields::of (pad), before);
        expectFields (PadFields::of (changedBehind), changedFields);
    }

    // Without a pad the number stays empty; with one, the zero-based index is shown from 1, so 63
    // becomes "PAD 64".
    EXPECT_EQ (PadSettingsStrip().padNumberLabel.getText(), juce::String());
    DrumPad pad;
    PadSettingsStrip strip;
    strip.setPad (&pad, 63);
    EXPECT_EQ (strip.padNumberLabel.getText(), "PAD 64");
}

TEST (PadSettingsStrip, NotesReadAsNumbersOrNames)
{
    struct Case
    {
        const char* text;
        int note;
    };

    // -1 means "not a note". "bb2" is B flat: 12 * 4 + 10 = 58. "36  C1" is the slider's own
    // display text and has to parse, while "G#8" would be 128, one past the top. "0036" is refused
    // although its value is in range.
    for (const auto& c : { Case { "38", 38 }, Case { "0", 0 }, Case { "127", 127 }, Case { "D1", 38 }, Case { "c1", 36 },
                           Case { "C#1", 37 }, Case { "Eb0", 27 }, Case { "bb2", 58 }, Case { "C-2", 0 }, Case { "G8", 127 },
                           Case { "36  C1", 36 }, Case { " 40 ", 40 },
                           Case { "G#8", -1 }, Case { "C-3", -1 }, Case { "128", -1 }, Case { "H2", -1 }, Case { "C", -1 },
                           Case { "", -1 }, Case { "-5", -1 }, Case { "C1x", -1 }, Case { "0036", -1 } })
        EXPECT_EQ (PadSettingsStrip::noteFromText (c.text), c.note) << c.text;

    // Whatever noteName writes, noteFromText must read back to the same number, across the whole
    // MIDI range.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (PadSettingsStrip::noteFromText (PadSettingsStrip::noteName (note)), note) << note;

    EXPECT_EQ (PadSettingsStrip::noteName (36), "C1");
    EXPECT_EQ (PadSettingsStrip::noteName (61), "C#3");

    // Text that names no note leaves the note as it was.
    DrumPad pad;
    pad.midiNote = 42;
    PadSettingsStrip strip;
    strip.setPad (&pad, 0);
    // The slider's parser falls back to the current note instead of passing on the -1 of
    // noteFromText, which would move the slider off the pad's note.
    EXPECT_EQ (strip.noteSlider.getValueFromText ("snare"), 42.0);
}

TEST (PadSettingsStrip, LearnTakesOneNoteAndEndsWithAnotherPad)
{
    DrumPad first, second;
    first.midiNote = 36;
    PadSettingsStrip strip;
    strip.setPad (&first, 0);
    int started = 0;
    strip.onLearnStarted = [&started] { ++started; };

    strip.noteLearned (50); // not armed
    EXPECT_EQ (first.midiNote.load(), 36);

    // Arms learning through the button's own handler, which also calls onLearnStarted.
    strip.learnButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (started, 1);
    EXPECT_TRUE (strip.isLearning());
    // One learned note updates the pad and the slider and disarms the strip, so the 52 that
    // follows is ignored.
    strip.noteLearned (50);
    EXPECT_EQ (first.midiNote.load(), 50);
    EXPECT_EQ (strip.noteSlider.getValue(), 50.0);
    EXPECT_FALSE (strip.isLearning());
    strip.noteLearned (52);
    EXPECT_EQ (first.midiNote.load(), 50);

    // Selecting another pad while armed cancels: the note meant for one pad never lands on another.
    strip.learnButton.setToggleState (true, juce::sendNotificationSync);
    strip.setPad (&second, 1);
    EXPECT_FALSE (strip.isLearning());
    strip.noteLearned (60);
    // This pad's note was never set, so 36 is the value a new DrumPad starts with; changing that
    // default means changing this line.
    EXPECT_EQ (second.midiNote.load(), 36);
}
