/*
 * Drives the editor window as a user would and compares whole kit descriptions to check undo, redo
 * and the pad menu. Window::userEdit wraps an edit in a mouse press and release, then ticks the
 * window so that background loads are finished and shown before the kit is read. Undo and redo go
 * through the same tick. The history must record window edits only: restores from the host clear
 * it, and automation passes it by. The last two tests cover pad hits that choke each other and the
 * menu's duplicate, paste and clear.
 */
#include "editor/KovaltoEditor.h"
#include "engine/KovaltoProcessor.h"
#include "support/ComponentImages.h"
#include "support/EngineHarness.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
    const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

    // A kit of twelve default pads, the first four with samples of their own, and its window.
    struct Window
    {
        Window()
        {
            // Loaded before the editor exists, so these loads are part of the starting kit and not
            // steps to undo. The levels run from 0.2 to 0.5, giving each pad a sample that differs
            // from its neighbours.
            for (int i = 0; i < 4; ++i)
                processor.loadSampleIntoPad (i, sample ("hit" + juce::String (i) + ".wav", 0.2f + 0.1f * (float) i));
            editor = std::make_unique<KovaltoEditor> (processor);
        }

        juce::File sample (const juce::String& name, float level = 0.5f) const
        {
            return fixtures::writeWav (folder.file (name), fixtures::constant (1, 2000, level));
        }

        // Loads from the window run in the background; the next tick shows them.
        void tick()
        {
            // Called by hand, as the tests run no message loop that would fire the timer. The
            // second round finishes and shows loads that the first callback may itself have
            // started.
            editor->waitForLoads();
            editor->timerCallback();
            editor->waitForLoads();
            editor->timerCallback();
        }

        // What the user does, between a press and a release in the window.
        void userEdit (const std::function<void()>& edit)
        {
            // The press and release go to the editor itself, not to the control being changed. The
            // edit has to run between them, since they mark where one step begins and ends.
            editor->mouseDown (images::mouseEvent (*editor, leftButton));
            edit();
            editor->mouseUp (images::mouseEvent (*editor, leftButton));
            tick();
        }

        // The tick matters here as well: bringing back a sample may need a load, and comparing the
        // kit before it is done would look at a half-finished undo.
        void undo() { editor->undo(); tick(); }
        void redo() { editor->redo(); tick(); }

        void runMenuItem (int padIndex, const juce::String& text)
        {
            // Builds the menu anew, so enabled states reflect the kit at this moment, and runs the
            // item's action without showing anything. Items are matched by exact text and submenus
            // are not searched. The function returns void because ASSERT_TRUE needs that.
            auto menu = editor->padMenu (padIndex);
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text == text)
                {
                    ASSERT_TRUE (it.getItem().isEnabled) << text;
                    it.getItem().action();
                    return;
                }
            ADD_FAILURE() << "no item " << text;
        }

        KitDescription kit() const { return processor.describeKit(); }

        // The order matters on destruction, which runs from the bottom up: the editor goes before
        // the processor it refers to, and the folder with the sample files goes last.
        fixtures::TempFolder folder;
        KovaltoProcessor processor;
        std::unique_ptr<KovaltoEditor> editor;
    };

    struct EditKind
    {
        const char* name;
        std::function<void (Window&)> edit;
    };

    // Changes the state silently and then calls the handler itself, so that it runs exactly once
    // and already sees the new state. The check is needed because calling an empty std::function
    // throws.
    void clickToggle (juce::Button& toggle)
    {
        toggle.setToggleState (! toggle.getToggleState(), juce::dontSendNotification);
        if (toggle.onClick)
            toggle.onClick();
    }

    // Saves a kit that differs from the window's in pad count, sample, pitch and master volume, so
    // that undoing its load has to bring back all of these. The saved kit uses a sample in the
    // caller's folder, so the folder must outlive its use. EXPECT is used because a function
    // returning a value cannot contain ASSERT.
    juce::File savedKit (const fixtures::TempFolder& folder)
    {
        KovaltoProcessor source;
        source.setNumPads (5);
        source.loadSampleIntoPad (2, fixtures::writeWav (folder.file ("kitsnare.wav"), fixtures::constant (1, 1000, 0.7f)));
        source.pads[2].pitch = -3.0f;
        source.masterVolume = 0.5f;
        const auto file = folder.file ("other.drumkit");
        EXPECT_TRUE (source.saveKit (file));
        return file;
    }
}

TEST (EditHistory, EveryKindOfWindowEditIsUndoneAndRedoneWhole)
{
    const EditKind kinds[] {
        { "pad volume", [] (Window& w) { w.editor->padSettingsStrip.volumeSlider.setValue (-12.0, juce::sendNotificationSync); } },
        { "velocity tracking", [] (Window& w) { w.editor->padSettingsStrip.velocitySlider.setValue (0.25, juce::sendNotificationSync); } },
        { "voices", [] (Window& w) { w.editor->padSettingsStrip.voicesSlider.setValue (3.0, juce::sendNotificationSync); } },
        { "note", [] (Window& w) { w.editor->padSettingsStrip.noteSlider.setValue (50.0, juce::sendNotificationSync); } },
        { "rename", [] (Window& w) { w.editor->padSettingsStrip.nameLabel.setText ("Bongo", juce::sendNotificationSync); } },
        { "choke group", [] (Window& w) { w.editor->padSettingsStrip.chokeBox.setSelectedId (3, juce::sendNotificationSync); } },
        { "output", [] (Window& w) { w.editor->padSettingsStrip.outputBox.setSelectedId (4, juce::sendNotificationSync); } },
        { "gate", [] (Window& w) { clickToggle (w.editor->padSettingsStrip.modeToggle); } },
        { "pitch", [] (Window& w) { w.editor->sampleEditorPanel.pitchSlider.setValue (-2.0, juce::sendNotificationSync); } },
        { "pan", [] (Window& w) { w.editor->sampleEditorPanel.panSlider.setValue (0.4, juce::sendNotificationSync); } },
        { "decay", [] (Window& w) { w.editor->sampleEditorPanel.decaySlider.setValue (0.3, juce::sendNotificationSync); } },
        { "cutoff", [] (Window& w) { w.editor->sampleEditorPanel.cutoffSlider.setValue (440.0, juce::sendNotificationSync); } },
        { "compressor on", [] (Window& w) { clickToggle (w.editor->fxPanel.compressorToggle); } },
        { "reverb size", [] (Window& w) { w.editor->fxPanel.reverbSizeSlider.setValue (0.8, juce::sendNotificationSync); } },
        { "eq low", [] (Window& w) { w.editor->fxPanel.eqLowSlider.setValue (6.0, juce::sendNotificationSync); } },
        { "master volume", [] (Window& w) { w.editor->masterPanel.masterVolumeSlider.setValue (0.3, juce::sendNotificationSync); } },
        { "master tune", [] (Window& w) { w.editor->masterPanel.masterTuneSlider.setValue (5.0, juce::sendNotificationSync); } },
        { "limiter", [] (Window& w) { clickToggle (w.editor->masterPanel.limiterToggle); } },
        { "outputs", [] (Window& w) { clickToggle (w.editor->masterPanel.outputsToggle); } },
        { "sample load", [] (Window& w) { w.editor->loadSampleChosen (w.sample ("new.wav", 0.9f)); } },
        { "sample drop", [] (Window& w) { w.editor->padComponents[6]->filesDropped ({ w.sample ("drop.wav").getFullPathName() }, 1, 1); } },
        { "kit load", [] (Window& w) { w.editor->loadKitChosen (savedKit (w.folder)); } },
        { "add pad", [] (Window& w) { w.editor->addPad(); } },
        { "remove pad", [] (Window& w) { w.editor->selectPad (1); w.editor->removePad(); } },
        { "clear sample", [] (Window& w) { w.runMenuItem (2, "Clear Sample"); } },
        { "duplicate", [] (Window& w) { w.runMenuItem (3, "Duplicate"); } },
        { "paste settings", [] (Window& w) {
              // Runs inside the press and release and after `before` was taken, so the undo is
              // expected to take back this pitch together with the paste.
              w.processor.pads[3].pitch = 4.0f; // set by an earlier edit
              // Copying has to come first, since the paste item is disabled until something was
              // copied and runMenuItem insists on an enabled item.
              w.runMenuItem (3, "Copy Settings");
              w.runMenuItem (0, "Paste Settings");
          } },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        // A new window for each kind keeps the steps of one edit out of the history of the next.
        Window w;
        // The setting controls act on the selected pad, so the selection is fixed before the first
        // description is taken.
        w.editor->selectPad (0);
        w.tick();

        const auto before = w.kit();
        w.userEdit ([&] { kind.edit (w); });
        const auto after = w.kit();
        // Without this, an edit that did nothing would pass the undo and redo checks below,
        // because all the descriptions would be equal.
        ASSERT_NE (after, before);
        EXPECT_TRUE (w.editor->undoButton.isEnabled());

        w.undo();
        EXPECT_EQ (w.kit(), before);
        EXPECT_TRUE (w.editor->redoButton.isEnabled());

        w.redo();
        EXPECT_EQ (w.kit(), after);

        // The keys do the same.
        EXPECT_TRUE (w.editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
        w.tick();
        EXPECT_EQ (w.kit(), before);
        EXPECT_TRUE (w.editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
        w.tick();
        EXPECT_EQ (w.kit(), after);
    }
}

TEST (EditHistory, KeepsMoreThanAHundredStepsInOrder)
{
    Window w;
    // Index k holds the kit after k edits, with the untouched kit at 0, so 120 edits leave 121
    // entries.
    std::vector<KitDescription> states { w.kit() };

    for (int step = 1; step <= 120; ++step)
    {
        // Gives each step its own volume, from -0.5 down to -60. The check below would fail if the
        // slider stopped short of that and two steps ended up equal.
        w.userEdit ([&] { w.editor->padSettingsStrip.volumeSlider.setValue (-0.5 * step, juce::sendNotificationSync); });
        states.push_back (w.kit());
        ASSERT_NE (states.back(), states[states.size() - 2]);
    }

    // Starts at 119 because the kit is at state 120 already, so the first undo has to land one
    // before it.
    for (int step = 119; step >= 0; --step)
    {
        w.undo();
        ASSERT_EQ (w.kit(), states[(size_t) step]) << step;
    }
    // The 120 undos must use up the history exactly; a remaining step would mean that one edit had
    // been recorded twice or that the window's setup had been recorded.
    EXPECT_FALSE (w.editor->undoButton.isEnabled());

    for (int step = 1; step <= 120; ++step)
    {
        w.redo();
        ASSERT_EQ (w.kit(), states[(size_t) step]) << step;
    }
    EXPECT_FALSE (w.editor->redoButton.isEnabled());

    // A new edit after undoing drops what was undone.
    w.undo();
    // Changes the voices and not the volume, so the new edit cannot be mistaken for the step that
    // was just undone.
    w.userEdit ([&] { w.editor->padSettingsStrip.voicesSlider.setValue (2.0, juce::sendNotificationSync); });
    EXPECT_FALSE (w.editor->redoButton.isEnabled());
}

TEST (EditHistory, ARestoreClearsTheHistoryAndIsNotUndone)
{
    Window w;
    w.userEdit ([&] { w.editor->sampleEditorPanel.pitchSlider.setValue (-2.0, juce::sendNotificationSync); });
    ASSERT_TRUE (w.editor->undoButton.isEnabled());

    KovaltoProcessor other;
    other.setNumPads (7);
    other.pads[0].pitch = 5.0f;
    juce::MemoryBlock state;
    other.getStateInformation (state);

    // A host restores on its own thread, between the window's ticks.
    std::thread ([&] { w.processor.setStateInformation (state.getData(), (int) state.getSize()); }).join();
    // The restore happened behind the window's back, so the window needs a tick before its buttons
    // can be expected to reflect it.
    w.tick();
    const auto restored = w.kit();
    EXPECT_EQ (restored.numPads, 7);
    EXPECT_FALSE (w.editor->undoButton.isEnabled());

    // With an empty history, undo must leave the kit alone.
    w.undo();
    EXPECT_EQ (w.kit(), restored);

    // Even when the user was in the middle of something in the window.
    w.userEdit ([&] {
        // Joined at once, so the restore is complete before userEdit sends the release. That
        // release must not record the restored kit as the user's step.
        std::thread ([&] { w.processor.setStateInformation (state.getData(), (int) state.getSize()); }).join();
    });
    EXPECT_FALSE (w.editor->undoButton.isEnabled());

    // Closing and opening the window keeps the history.
    w.userEdit ([&] { w.editor->sampleEditorPanel.pitchSlider.setValue (3.0, juce::sendNotificationSync); });
    // Resetting first destroys the old window before the new one is built; assigning directly
    // would have both alive for a moment. The undo below works only if the history is kept outside
    // the editor.
    w.editor.reset();
    w.editor = std::make_unique<KovaltoEditor> (w.processor);
    w.undo();
    EXPECT_EQ (w.kit(), restored);
}

TEST (EditHistory, HostAutomationIsNeitherRecordedNorUndone)
{
    Window w;
    const auto before = w.kit();

    w.userEdit ([&] { w.editor->sampleEditorPanel.pitchSlider.setValue (-2.0, juce::sendNotificationSync); });
    ASSERT_EQ (w.processor.pads[0].pitch.load(), -2.0f);

    // The host moves the same pad's volume and the master volume.
    auto& volume = *w.processor.hostParameters.forPad (0)[HostParameters::volume];
    // Host parameters take a normalised value from 0 to 1, not the pad's own unit. That is why the
    // resulting volumes are read back below instead of being written out as expected numbers.
    volume.setValueNotifyingHost (0.3f);
    w.processor.hostParameters.masterVolume().setValueNotifyingHost (0.2f);
    w.tick();
    const float automatedVolume = w.processor.pads[0].volume.load();
    const float automatedMaster = w.processor.masterVolume.load();
    // Makes sure the automation really moved the volume; otherwise finding it unchanged after the
    // undo would prove nothing.
    ASSERT_NE (automatedVolume, before.pads[0].volume);

    // Only the pitch may go back. An undo that put back the whole earlier kit would also overwrite
    // the two automated values.
    w.undo();
    EXPECT_EQ (w.processor.pads[0].pitch.load(), before.pads[0].pitch);
    EXPECT_EQ (w.processor.pads[0].volume.load(), automatedVolume);
    EXPECT_EQ (w.processor.masterVolume.load(), automatedMaster);

    // The automation was no step of its own: nothing is left to undo.
    EXPECT_FALSE (w.editor->undoButton.isEnabled());
}

TEST (EditHistory, RemovePadRemovesTheSelectedPadAndUndoBringsItBack)
{
    Window w;
    const auto before = w.kit();
    // Kept only to compare addresses after the removal; it is not dereferenced and does not own
    // the sample.
    const auto* thirdPadsSample = w.processor.pads[2].getDisplaySample().get();

    w.editor->selectPad (1);
    w.userEdit ([&] { w.editor->padBankBar.removePadButton.onClick(); });

    EXPECT_EQ (w.processor.getNumPads(), 11);
    // The selection keeps its index, which now belongs to the pad that used to be third.
    EXPECT_EQ (w.editor->getSelectedPad(), 1);
    const auto after = w.kit();
    EXPECT_EQ (after.pads[0], before.pads[0]);
    // Pads after the removed one move down by one, so new pad 10 is old pad 11, the last of the
    // twelve.
    for (size_t i = 1; i < 11; ++i)
        EXPECT_EQ (after.pads[i], before.pads[i + 1]) << i;

    // The later pads keep the samples they had, without decoding them again.
    EXPECT_EQ (w.processor.pads[1].getDisplaySample().get(), thirdPadsSample);

    w.undo();
    EXPECT_EQ (w.kit(), before);
    EXPECT_EQ (w.processor.getNumPads(), 12);
}

TEST (EditHistory, AMouseHitOnTheClosedHatChokesTheOpenHat)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    // Returns -1 when no pad has the name, which the two assertions below catch before the value
    // is used as an index.
    const auto padNamed = [&] (const juce::String& name) {
        for (int i = 0; i < processor.getNumPads(); ++i)
            if (processor.pads[(size_t) i].getLabel().name == name)
                return i;
        return -1;
    };
    const int closedHat = padNamed ("CH Hat"), openHat = padNamed ("OH Hat");
    ASSERT_GE (closedHat, 0);
    ASSERT_GE (openHat, 0);

    for (const int pad : { closedHat, openHat })
    {
        // With 44,100 frames against blocks of 512, an open hat has plenty left to play during the
        // few blocks rendered here. If it falls silent, that is the choke and not the end of the
        // sample.
        processor.loadSampleIntoPad (pad, fixtures::writeWav (folder.file (juce::String (pad) + ".wav"), fixtures::constant (1, 44100, 0.5f)));
        processor.pads[(size_t) pad].chokeGroup = 1;
        // The tiny release lets a choked voice finish within the single block rendered before the
        // voices are counted.
        processor.pads[(size_t) pad].release = 0.001f;
    }

    KovaltoEditor editor (processor);
    editor.padComponents[openHat]->mouseDown (images::mouseEvent (*editor.padComponents[openHat], leftButton));
    editor.padComponents[openHat]->mouseUp (images::mouseEvent (*editor.padComponents[openHat], leftButton));
    harness::renderBlock (processor, 2, 512);
    ASSERT_EQ (processor.pads[(size_t) openHat].numSoundingVoices(), 1);

    // The keyboard's Space plays the selected pad the same way.
    for (const bool byKeyboard : { false, true })
    {
        SCOPED_TRACE (byKeyboard ? "keyboard" : "mouse");
        editor.padComponents[openHat]->mouseDown (images::mouseEvent (*editor.padComponents[openHat], leftButton));
        harness::renderBlock (processor, 2, 512);
        // At least one, not exactly one: in the first round the hit from before the loop may still
        // be sounding beside this one.
        ASSERT_GE (processor.pads[(size_t) openHat].numSoundingVoices(), 1);

        auto& tile = *editor.padComponents[closedHat];
        if (byKeyboard)
        {
            // Space plays whichever pad is selected, so the closed hat has to be selected first.
            // The keyStateChanged call afterwards stands for letting the key go.
            editor.selectPad (closedHat);
            editor.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
            editor.keyStateChanged (false);
        }
        else
        {
            tile.mouseDown (images::mouseEvent (tile, leftButton));
            tile.mouseUp (images::mouseEvent (tile, leftButton));
        }
        harness::renderBlock (processor, 2, 512);

        EXPECT_GE (processor.pads[(size_t) closedHat].numSoundingVoices(), 1);
        // Zero means that all the open hat's voices were choked, including any left over from an
        // earlier hit.
        EXPECT_EQ (processor.pads[(size_t) openHat].numSoundingVoices(), 0);
    }
}

TEST (PadMenu, DuplicateClearAndPasteWorkOnTheDescription)
{
    Window w;
    const auto before = w.kit();

    const auto itemEnabled = [&] (int pad, const juce::String& text) {
        auto menu = w.editor->padMenu (pad);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return it.getItem().isEnabled;
        // Needed because the callers expect false: without this failure, a renamed or lost item
        // would look like a disabled one.
        ADD_FAILURE() << "no item " << text;
        return false;
    };
    EXPECT_FALSE (itemEnabled (0, "Paste Settings")); // nothing copied yet
    // Only pads 0 to 3 were given samples, so pad 5 has none.
    EXPECT_FALSE (itemEnabled (5, "Clear Sample"));   // nothing to clear

    // Duplicate: a copy right after the pad, playing the same decoded samples on a free note.
    w.userEdit ([&] { w.runMenuItem (1, "Duplicate"); });
    ASSERT_EQ (w.processor.getNumPads(), 13);
    EXPECT_EQ (w.editor->getSelectedPad(), 2);
    auto copy = w.kit().pads[2];
    EXPECT_EQ (copy.sample, before.pads[1].sample);
    EXPECT_EQ (w.processor.pads[2].getDisplaySample().get(), w.processor.pads[1].getDisplaySample().get());
    // The note lookup over all 13 pads must find the copy itself, which it would not if an earlier
    // pad already answered to that note.
    EXPECT_EQ (w.processor.findPadForNote (copy.midiNote, 13), 2);
    // The note is the one intended difference, so it is evened out before the whole descriptions
    // are compared. That way a setting the copy failed to take over still shows.
    copy.midiNote = before.pads[1].midiNote;
    EXPECT_EQ (copy, before.pads[1]);
    for (size_t i = 3; i < 13; ++i)
        EXPECT_EQ (w.kit().pads[i], before.pads[i - 1]) << i;

    // Paste: the sound settings, not what names the pad or what it plays.
    w.processor.pads[0].pitch = 5.0f;
    w.processor.pads[0].reverbEnabled = true;
    // Copying leaves the kit as it is, so it runs without a press and release around it.
    w.runMenuItem (0, "Copy Settings");
    w.userEdit ([&] { w.runMenuItem (3, "Paste Settings"); });
    const auto pasted = w.kit().pads[3];
    EXPECT_EQ (pasted.pitch, 5.0f);
    EXPECT_TRUE (pasted.reverbEnabled);
    // Pad 3 is compared with the old pad 2 because the duplicate inserted at 2 moved the later
    // pads up by one.
    EXPECT_EQ (pasted.name, before.pads[2].name);
    EXPECT_EQ (pasted.midiNote, before.pads[2].midiNote);
    EXPECT_EQ (pasted.colour, before.pads[2].colour);
    EXPECT_EQ (pasted.sample, before.pads[2].sample);

    // Clear: no samples, the settings stay.
    w.userEdit ([&] { w.runMenuItem (3, "Clear Sample"); });
    EXPECT_TRUE (w.kit().pads[3].sample.isEmpty());
    EXPECT_FALSE (w.processor.pads[3].hasSample());
    // The 5.0 came from the paste above, so it shows that clearing removed the sample and kept the
    // pad's settings.
    EXPECT_EQ (w.kit().pads[3].pitch, 5.0f);
}
