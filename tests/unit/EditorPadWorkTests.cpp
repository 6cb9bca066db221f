/*
 * Runs the editor window and a real processor together without a host: a test changes one side,
 * ticks the editor by hand through timerCallback and checks the other. Audio blocks and restores
 * run on threads of their own, joined before the checks, so a check sees finished work and never a
 * race. Where such a thread changed the processor, the tick has to come before the window is read.
 * The loading tests put a gated reader in place of the processor's formats, which holds a decode
 * still while the window is examined and then lets it go one reader at a time.
 */
#include "editor/KovaltoEditor.h"
#include "engine/KovaltoProcessor.h"
#include "support/ComponentImages.h"
#include "support/EngineHarness.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace
{
    constexpr double rate = 44100.0;

    // One block with the given note-ons, rendered on a thread of its own as a host's audio
    // thread would.
    juce::AudioBuffer<float> playOnAudioThread (KovaltoProcessor& processor, std::initializer_list<int> notes)
    {
        // Declared outside the thread, which fills it; the join below makes that write complete
        // and visible before the buffer is returned.
        juce::AudioBuffer<float> output;
        std::thread audio ([&] {
            std::vector<std::pair<int, juce::MidiMessage>> events;
            // All notes sit at sample 0 and keep the order of the list. An empty list gives a
            // block without MIDI, in which only something started from the window can sound.
            for (int note : notes)
                events.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
            auto midi = harness::midi (events);
            output = harness::renderBlock (processor, 2, 512, midi);
        });
        audio.join();
        return output;
    }

    // The state is only borrowed, which the join makes sound: it cannot go away before the restore
    // is done. The calling thread is blocked meanwhile, so a restore that waited for it would hang
    // here.
    void restoreOnHostThread (KovaltoProcessor& processor, const juce::MemoryBlock& state)
    {
        std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
        host.join();
    }

    // Pad indices in tile order, so a comparison with a range checks the order of the tiles as
    // well as which pads they show.
    std::vector<int> shownPads (const KovaltoEditor& editor)
    {
        std::vector<int> pads;
        for (auto* tile : editor.padComponents)
            pads.push_back (tile->getPadIndex());
        return pads;
    }

    // Both ends are included: range (16, 19) gives 16, 17, 18 and 19.
    std::vector<int> range (int first, int last)
    {
        std::vector<int> values;
        for (int i = first; i <= last; ++i)
            values.push_back (i);
        return values;
    }

    using images::RepaintCounter;

    // A WAV reader held back until the test lets it go: a decode that takes as long as the test
    // wants. Installed as the processor's only format. A load opens each file's reader twice:
    // once for its header (what it will take in memory), then to decode it.
    class GatedWavFormat : public juce::AudioFormat
    {
    public:
        GatedWavFormat() : juce::AudioFormat ("Gated WAV", ".wav") {}

        // The format manager takes ownership of the format, so the returned reference is good only
        // while the processor keeps it registered. The other formats are cleared first, or one of
        // them could open the file past the gate.
        static GatedWavFormat& installIn (KovaltoProcessor& processor)
        {
            auto* format = new GatedWavFormat();
            processor.formatManager.clearFormats();
            processor.formatManager.registerFormat (format, true);
            return *format;
        }

        // Manual reset: once the first reader is asked for it stays signalled, so a test that
        // starts waiting late still gets through.
        juce::WaitableEvent entered { true };

        // Lets this many more decodes through.
        void allow (int decodes)
        {
            // Permits are counted for each reader opened, not for each file, and add up: allow (3)
            // and then allow (1) let four readers open, enough for two files.
            const std::lock_guard<std::mutex> lock (mutex);
            allowed += decodes;
            allowedChanged.notify_all();
        }

        // Lets every decode go when the test ends, however it ends: a window closing waits for
        // the load that is running.
        struct OpenAtExit
        {
            // Only a reference, so the format, and with it the processor, has to outlive this
            // object.
            GatedWavFormat& gate;
            ~OpenAtExit() { gate.allow (1000); }
        };

        juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
        juce::Array<int> getPossibleBitDepths() override { return { 24 }; }
        bool canDoStereo() override { return true; }
        bool canDoMono() override { return true; }

        juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
        {
            entered.signal();
            {
                // A decode on the message thread ends the test here after a while, not hang it.
                std::unique_lock<std::mutex> lock (mutex);
                // The condition is checked under the lock, so a permit given before the wait began
                // is not lost. On a time-out the count is left alone and the reader is opened all
                // the same, so a stuck test goes on to its checks.
                if (allowedChanged.wait_for (lock, std::chrono::seconds (20), [this] { return allowed > 0; }))
                    --allowed;
            }
            // The real WAV format does the reading; stream and delete flag are handed on
            // unchanged, so the rules on who frees the stream are the usual ones.
            return juce::WavAudioFormat().createReaderFor (stream, deleteStreamIfOpeningFails);
        }

    private:
        std::mutex mutex;
        std::condition_variable allowedChanged;
        // Guarded by the mutex. It starts at zero, so the gate is closed from the moment it is
        // installed.
        int allowed = 0;

    public:
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override
        {
            // Reading only: the tests write their WAV files through the fixtures, not through this
            // format.
            return nullptr;
        }
    };
}

//==============================================================================
TEST (EditorPadSettings, TheStripFollowsTheSelectionAndEveryRestore)
{
    KovaltoProcessor saved;
    saved.pads[2].setLabel ("Brush", juce::Colours::blue);
    saved.pads[2].midiNote = 40;
    // Half gain is 20 log10 (0.5) = -6.02 dB, which falls between two steps of the slider. It
    // shows -6.0, and that is a gain of about 0.5012, so writing the shown value back would fail
    // the comparison with 0.5 below.
    saved.pads[2].volume = 0.5f;
    saved.pads[2].velocityTracking = 0.333f;
    saved.pads[2].chokeGroup = 1;
    saved.pads[2].oneShot = false;
    juce::MemoryBlock state;
    saved.getStateInformation (state);

    KovaltoProcessor processor;
    auto editor = std::make_unique<KovaltoEditor> (processor);
    auto& strip = editor->padSettingsStrip;

    editor->selectPad (1);
    EXPECT_EQ (strip.getPad(), &processor.pads[1]);
    EXPECT_EQ (strip.nameLabel.getText(), "Snare");
    EXPECT_EQ (strip.noteSlider.getValue(), 38.0);
    EXPECT_EQ (strip.outputBox.getText(), "Snare");

    editor->selectPad (2);
    restoreOnHostThread (processor, state);
    // The later ticks matter as much as the first: a control that reads its own rounded value back
    // into the pad would do so once it had been updated.
    for (int tick = 0; tick < 3; ++tick)
        editor->timerCallback();

    EXPECT_EQ (strip.nameLabel.getText(), "Brush");
    EXPECT_EQ (strip.noteSlider.getValue(), 40.0);
    EXPECT_NEAR (strip.volumeSlider.getValue(), -6.0, 1.0e-9); // snapped to the bar's 0.1 dB steps
    EXPECT_EQ (strip.velocitySlider.getTextFromValue (strip.velocitySlider.getValue()), "33 %");
    // The box counts from one: the stored group 1 reads "2".
    EXPECT_EQ (strip.chokeBox.getText(), "2");
    EXPECT_EQ (strip.modeLabel.getText(), "GATE");

    // Nothing the user left alone was written back, not even the snapped volume.
    EXPECT_EQ (processor.pads[2].volume.load(), 0.5f);
    EXPECT_EQ (processor.pads[2].velocityTracking.load(), 0.333f);
    EXPECT_EQ (processor.pads[2].midiNote.load(), 40);

    // A renamed pad shows its name on its tile and in the sample editor.
    strip.nameLabel.setText ("Brush Swirl", juce::sendNotificationSync);
    // The label's change is sent synchronously, so pad and sample editor are checked without a
    // tick in between.
    EXPECT_EQ (processor.pads[2].getLabel().name, "Brush Swirl");
    EXPECT_EQ (editor->sampleEditorPanel.padNameLabel.getText(), "Brush Swirl");
}

TEST (EditorPadSettings, LearnTakesTheNextNoteOnThatReachesThePlugIn)
{
    KovaltoProcessor processor;
    processor.prepareToPlay (rate, 512);
    auto editor = std::make_unique<KovaltoEditor> (processor);
    auto& strip = editor->padSettingsStrip;
    editor->selectPad (3);

    // A note from before LEARN was pressed does not count.
    playOnAudioThread (processor, { 70 });
    // No tick has run since note 70 was played, so the editor's next tick is the first that could
    // meet it, now with LEARN on. Pad 3 has to keep its 46.
    strip.learnButton.setToggleState (true, juce::sendNotificationSync);
    editor->timerCallback();
    EXPECT_TRUE (strip.isLearning());
    EXPECT_EQ (processor.pads[3].midiNote.load(), 46);

    // A note no pad plays yet is the usual case.
    playOnAudioThread (processor, { 60 });
    EXPECT_EQ (processor.pads[3].midiNote.load(), 46); // only the editor writes the field
    editor->timerCallback();
    EXPECT_EQ (processor.pads[3].midiNote.load(), 60);
    EXPECT_EQ (strip.noteSlider.getValue(), 60.0);
    EXPECT_FALSE (strip.isLearning());

    playOnAudioThread (processor, { 62 });
    editor->timerCallback();
    EXPECT_EQ (processor.pads[3].midiNote.load(), 60);

    // Two notes in one tick: the later one is the next note the editor sees.
    strip.learnButton.setToggleState (true, juce::sendNotificationSync);
    // Both notes are in one block at the same sample, so their order in the list decides: 65 is
    // the last to arrive.
    playOnAudioThread (processor, { 64, 65 });
    editor->timerCallback();
    EXPECT_EQ (processor.pads[3].midiNote.load(), 65);

    // The learned note plays the pad from then on.
    EXPECT_EQ (processor.findPadForNote (65, processor.getNumPads()), 3);
}

TEST (EditorPadSettings, TheOutputsSwitchStoresMultiOutAndFollowsRestores)
{
    KovaltoProcessor processor;
    // Set before the window exists: the switch has to open in this position, and the tick below
    // would show it if the window wrote a default of its own back.
    processor.multiOut = true;
    auto editor = std::make_unique<KovaltoEditor> (processor);
    auto& toggle = editor->masterPanel.outputsToggle;

    EXPECT_TRUE (toggle.getToggleState());
    editor->timerCallback();
    EXPECT_TRUE (processor.multiOut.load());

    toggle.setToggleState (false, juce::sendNotificationSync);
    editor->timerCallback();
    EXPECT_FALSE (processor.multiOut.load());
    EXPECT_EQ (editor->masterPanel.outputsModeLabel.getText(), "STEREO");

    // A restore (or kit load) that switches it is shown and not undone.
    std::thread host ([&] {
        // The value is written before the change is announced, so whoever reacts to the
        // announcement finds the new one.
        processor.multiOut = true;
        processor.onKitChanged();
    });
    host.join();
    // The first tick may bring the switch up to date; the second would expose a switch that writes
    // its former position back to the processor.
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (editor->masterPanel.outputsModeLabel.getText(), "MULTI");
    EXPECT_TRUE (processor.multiOut.load());
}

//==============================================================================
TEST (EditorBanks, TwentyPadsFillBankAAndShowSeventeenToTwentyInBankB)
{
    KovaltoProcessor processor;
    // With 16 pads to a bank, 20 pads fill bank A with 0 to 15 and put 16 to 19 in bank B. Banks C
    // and D hold no active pad, which is what dims them.
    processor.setNumPads (20);
    auto editor = std::make_unique<KovaltoEditor> (processor);
    editor->setSize (960, 600);
    auto& banks = editor->padBankBar;

    EXPECT_EQ (shownPads (*editor), range (0, 15));
    EXPECT_TRUE (banks.bankButtons[0].getToggleState());
    EXPECT_FALSE (banks.isBankDimmed (0));
    EXPECT_FALSE (banks.isBankDimmed (1));
    EXPECT_TRUE (banks.isBankDimmed (2));
    EXPECT_TRUE (banks.isBankDimmed (3));
    EXPECT_FALSE (banks.bankButtons[2].isEnabled()); // drawn dimmed

    banks.bankButtons[1].onClick();
    EXPECT_EQ (editor->getShownBank(), 1);
    EXPECT_EQ (shownPads (*editor), range (16, 19));
    // Showing another bank moves the selection to its first pad, so the selected pad is one that
    // can be seen.
    EXPECT_EQ (editor->getSelectedPad(), 16);
    // Tiles are indexed by their place in the shown bank, not by pad: tile 0 is pad 16 here, while
    // in bank A tile and pad numbers agree.
    EXPECT_TRUE (editor->padComponents[0]->isSelected);
    // The four tiles take the first row of a grid the size of bank A's.
    EXPECT_EQ (editor->padComponents[3]->getBounds(), juce::Rectangle<int> (6 + 3 * 121, 62, 121, 397 / 4));

    // A dimmed bank cannot be shown.
    editor->showBank (2);
    EXPECT_EQ (editor->getShownBank(), 1);

    // Selecting a pad of another bank shows that bank.
    editor->selectPad (5);
    EXPECT_EQ (editor->getShownBank(), 0);
    EXPECT_TRUE (editor->padComponents[5]->isSelected);
}

TEST (EditorBanks, AddAndRemoveKeepBetweenOneAndSixtyFourPads)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    auto editor = std::make_unique<KovaltoEditor> (processor);

    // Pad 13 once held something: a new pad starts fresh all the same.
    harness::loadInto (processor.pads[12], processor.formatManager, folder, "old.wav", fixtures::constant (1, 100, 0.5f));
    // This slot lies past the twelve active pads but exists and keeps its state: the array holds
    // the maximum and the pad count only says how many are in use. So leftovers have to be cleared
    // when the pad is added.
    processor.pads[12].volume = 0.2f;
    processor.pads[12].reverbEnabled = true;
    processor.pads[12].sampleMissing = true;

    editor->addPad();
    ASSERT_EQ (processor.getNumPads(), 13);
    const auto& added = processor.pads[12];
    EXPECT_FALSE (added.hasSample());
    EXPECT_FALSE (added.sampleMissing.load());
    EXPECT_EQ (added.getSamplePath(), juce::File());
    EXPECT_EQ (added.volume.load(), 1.0f);
    EXPECT_FALSE (added.reverbEnabled.load());
    EXPECT_EQ (added.getLabel().name, "Pad 13");
    EXPECT_EQ (added.midiNote.load(), 35); // the first General MIDI drum note the default kit leaves free
    EXPECT_EQ (editor->getSelectedPad(), 12);
    EXPECT_EQ (editor->padSettingsStrip.getPad(), &added);
    EXPECT_EQ (editor->padComponents.size(), 13);

    // Up to 64, each with a note of its own while free drum notes last; then ADD does nothing.
    while (processor.getNumPads() < KovaltoProcessor::maxPads)
        editor->padBankBar.addPadButton.onClick();
    // The last pad added is 63, and 63 / 16 = 3, so the view has followed the new pads to the
    // fourth bank.
    EXPECT_EQ (editor->getShownBank(), 3);
    EXPECT_EQ (shownPads (*editor), range (48, 63));
    EXPECT_FALSE (editor->padBankBar.addPadButton.isEnabled());
    // Called directly, past the disabled button, because the limit has to hold in the method as
    // well.
    editor->addPad();
    EXPECT_EQ (processor.getNumPads(), 64);

    // A set drops duplicates, so 64 entries mean that no two pads share a note.
    std::set<int> notes;
    for (int i = 0; i < 64; ++i)
        notes.insert (processor.pads[(size_t) i].midiNote.load());
    EXPECT_EQ (notes.size(), 64u);
    // 47 - 12 = 35 notes are free, which pads 12 to 46 take. The 17 pads after them find the drum
    // range used up and have to get distinct notes outside it.
    for (int i = 12; i < 12 + 35; ++i) // the 47 notes 35..81 less the default kit's twelve
        EXPECT_TRUE (processor.pads[(size_t) i].midiNote >= 35 && processor.pads[(size_t) i].midiNote <= 81) << i;

    // Down to one; the selection and the shown bank follow.
    while (processor.getNumPads() > 1)
        editor->padBankBar.removePadButton.onClick();
    EXPECT_EQ (editor->getSelectedPad(), 0);
    EXPECT_EQ (editor->getShownBank(), 0);
    EXPECT_EQ (shownPads (*editor), std::vector<int> { 0 });
    EXPECT_FALSE (editor->padBankBar.removePadButton.isEnabled());
    // As with ADD, the lower limit is checked on the method itself and not only on its button.
    editor->removePad();
    EXPECT_EQ (processor.getNumPads(), 1);
    for (int bank = 1; bank < 4; ++bank)
        EXPECT_TRUE (editor->padBankBar.isBankDimmed (bank));
}

TEST (EditorBanks, TheGridFollowsARestoreThatChangesThePadCount)
{
    // The state is a self-contained block, so the processor it came from can go when the lambda
    // returns.
    const auto stateWithPads = [] (int numPads) {
        KovaltoProcessor source;
        source.setNumPads (numPads);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    };

    KovaltoProcessor processor;
    processor.setNumPads (40);
    auto editor = std::make_unique<KovaltoEditor> (processor);
    // Pad 35 is in bank 35 / 16 = 2, the third; the restore below takes both the pad and its bank
    // away.
    editor->selectPad (35);
    ASSERT_EQ (editor->getShownBank(), 2);

    restoreOnHostThread (processor, stateWithPads (6));
    editor->timerCallback();
    EXPECT_EQ (editor->getShownBank(), 0);
    EXPECT_EQ (shownPads (*editor), range (0, 5));
    EXPECT_EQ (editor->getSelectedPad(), 0);
    EXPECT_TRUE (editor->padBankBar.isBankDimmed (1));

    // Growing again brings banks back without moving the view. 50 = 3 x 16 + 2, so the fourth bank
    // holds just pads 48 and 49.
    restoreOnHostThread (processor, stateWithPads (50));
    editor->timerCallback();
    EXPECT_EQ (shownPads (*editor), range (0, 15));
    EXPECT_FALSE (editor->padBankBar.isBankDimmed (3));
    editor->showBank (3);
    EXPECT_EQ (shownPads (*editor), range (48, 49));
}

TEST (EditorBanks, ArrowsMoveTheSelectionAndSpacePlaysTheSelectedPad)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    processor.prepareToPlay (rate, 512);
    processor.setNumPads (20);
    auto editor = std::make_unique<KovaltoEditor> (processor);

    struct Step
    {
        int key, selected, bank;
    };

    // Each step starts where the one before ended. The grid has four columns, so right adds 1 and
    // down adds 4: 0, 1, 5, 1, 0. The last two would leave the grid from pad 0 and change nothing.
    for (const auto& step : { Step { juce::KeyPress::rightKey, 1, 0 }, Step { juce::KeyPress::downKey, 5, 0 },
                              Step { juce::KeyPress::upKey, 1, 0 }, Step { juce::KeyPress::leftKey, 0, 0 },
                              Step { juce::KeyPress::leftKey, 0, 0 }, Step { juce::KeyPress::upKey, 0, 0 } })
    {
        // The key counts as used even where the selection cannot move, so an arrow at the edge is
        // not passed on.
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (step.key)));
        EXPECT_EQ (editor->getSelectedPad(), step.selected);
        EXPECT_EQ (editor->getShownBank(), step.bank);
    }

    editor->selectPad (15);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (editor->getSelectedPad(), 16);
    EXPECT_EQ (editor->getShownBank(), 1);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::downKey)); // 20 is not active
    EXPECT_EQ (editor->getSelectedPad(), 16);

    harness::loadInto (processor.pads[16], processor.formatManager, folder, "hit.wav", fixtures::constant (1, 4410, 0.5f));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    // The block carries no notes, so the sound can only come from the space key, whose hit waited
    // in the processor for the next block.
    const auto output = playOnAudioThread (processor, {});
    EXPECT_GT (harness::channelPeaks (output)[0], 0.1f);

    // False tells the framework that the key was not used, which leaves it for others to handle.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('x')));
}

//==============================================================================
TEST (EditorMissingSamples, AMissingSampleMarksItsTileAndTheHeaderCountsThem)
{
    KovaltoProcessor processor;
    auto editor = std::make_unique<KovaltoEditor> (processor);
    editor->setSize (960, 600);
    editor->timerCallback();
    EXPECT_EQ (editor->missingSamplesLabel.getText(), juce::String());
    auto& tile = *editor->padComponents[2];
    // The unmarked tile, kept to compare with twice: the picture has to differ while the sample is
    // missing and be the same again, pixel for pixel, afterwards.
    const auto before = tile.createComponentSnapshot (tile.getLocalBounds());
    EXPECT_FALSE (tile.getTooltip().contains ("Missing")) << tile.getTooltip();

    // What a restore of a project whose snare file is gone leaves behind.
    const juce::File gone ("/nonexistent/kovalto/snare.wav");
    std::thread host ([&] {
        // Path and flag are set first and the change announced last. Pad 7 gets the flag without a
        // path, and counts as missing just the same.
        processor.pads[2].samplePath = gone;
        processor.pads[2].sampleMissing = true;
        processor.pads[7].sampleMissing = true;
        processor.onKitChanged();
    });
    host.join();
    editor->timerCallback();

    EXPECT_EQ (editor->missingSamplesLabel.getText(), "2 SAMPLES MISSING");
    EXPECT_TRUE (tile.getTooltip().contains (gone.getFullPathName())) << tile.getTooltip();
    EXPECT_TRUE (tile.getTooltip().contains ("\nMissing: ")) << tile.getTooltip();
    EXPECT_FALSE (images::samePixels (before, tile.createComponentSnapshot (tile.getLocalBounds())));
    EXPECT_EQ (processor.pads[2].getSamplePath(), gone); // kept, for a later save or relink

    // A missing pad beyond the active ones does not count.
    processor.pads[7].sampleMissing = false;
    // Twelve pads are active, so pad 40 is left out and only pad 2 is counted. No change is
    // announced this time: the tick has to read the flags for itself.
    processor.pads[40].sampleMissing = true;
    editor->timerCallback();
    EXPECT_EQ (editor->missingSamplesLabel.getText(), "1 SAMPLE MISSING");

    processor.pads[2].sampleMissing = false;
    editor->timerCallback();
    EXPECT_EQ (editor->missingSamplesLabel.getText(), juce::String());
    // Pad 2 still has the path of the absent file, so the mark depends on the flag and not on the
    // path.
    EXPECT_TRUE (images::samePixels (before, tile.createComponentSnapshot (tile.getLocalBounds())));
}

TEST (EditorMissingSamples, ARestoredProjectWhoseSampleIsGoneMarksThatTileAndKeepsThePath)
{
    fixtures::TempFolder folder;
    KovaltoProcessor saved;
    const auto gone = harness::loadInto (saved.pads[2], saved.formatManager, folder, "snare.wav", fixtures::constant (1, 100, 0.5f));
    harness::loadInto (saved.pads[4], saved.formatManager, folder, "tom.wav", fixtures::constant (1, 100, 0.5f));
    juce::MemoryBlock state;
    saved.getStateInformation (state);
    // Deleted only after the state was saved, so the state names a file that was there at the time
    // and is gone at the restore.
    ASSERT_TRUE (gone.deleteFile());

    KovaltoProcessor processor;
    auto editor = std::make_unique<KovaltoEditor> (processor);
    restoreOnHostThread (processor, state);
    editor->timerCallback();

    EXPECT_TRUE (processor.pads[2].sampleMissing.load());
    EXPECT_EQ (processor.pads[2].getSamplePath(), gone);
    EXPECT_TRUE (processor.pads[4].hasSample());
    EXPECT_EQ (editor->missingSamplesLabel.getText(), "1 SAMPLE MISSING");
    // The first line of the tooltip is cut off. What follows is the bare path for a sample that
    // was found, and the path after "Missing: " for one that was not.
    EXPECT_EQ (editor->padComponents[2]->getTooltip().fromFirstOccurrenceOf ("\n", false, false), "Missing: " + gone.getFullPathName());
    EXPECT_EQ (editor->padComponents[4]->getTooltip().fromFirstOccurrenceOf ("\n", false, false), folder.file ("tom.wav").getFullPathName());

    // Saved again, the project still names the file.
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    // The inverse of the framework's packing of XML into a state block. It gives null for a block
    // of another form, hence the check before the text is searched.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains (gone.getFullPathName()));
}

//==============================================================================
TEST (EditorLoading, ALoadFromTheWindowDecodesInTheBackgroundWhileTheWindowRepaints)
{
    fixtures::TempFolder folder;
    const auto sample = fixtures::writeWav (folder.file ("snare.wav"), fixtures::constant (1, 4410, 0.5f));

    KovaltoProcessor processor;
    processor.prepareToPlay (rate, 512);
    auto* gate = &GatedWavFormat::installIn (processor);

    auto editor = std::make_unique<KovaltoEditor> (processor);
    editor->setSize (960, 600);
    // Declared after the editor and therefore destroyed before it: the gate opens first, then the
    // editor's destructor waits for its load. In the opposite order a failed ASSERT would leave
    // the window waiting for the gate's time-out.
    const GatedWavFormat::OpenAtExit openAtExit { *gate };
    editor->selectPad (1);
    // The tile takes ownership of the counter; the plain pointer is valid for as long as the tile
    // keeps it.
    auto* counter = new RepaintCounter();
    editor->padComponents[1]->setCachedComponentImage (counter);

    editor->loadSampleChosen (sample); // returns with the decode held back
    // From here on the load is known to be running and held at its first reader, so the checks
    // below cannot pass merely because it had not started or was already over.
    ASSERT_TRUE (gate->entered.wait (10000));
    EXPECT_TRUE (editor->isLoading (1));
    EXPECT_FALSE (editor->isLoading (0));
    EXPECT_EQ (KovaltoEditor::getChooserStartFolder(), folder.path());

    // The window keeps working: the tile's loading bar moves on every tick, the rest paints.
    for (int tick = 0; tick < 3; ++tick)
    {
        // Reset in each round, so every tick has to cause a repaint of its own.
        counter->repaints = 0;
        editor->timerCallback();
        EXPECT_GT (counter->repaints, 0) << tick;
    }
    EXPECT_TRUE (editor->padComponents[1]->isLoading);
    EXPECT_FALSE (editor->padComponents[0]->isLoading);
    EXPECT_TRUE (editor->createComponentSnapshot (editor->getLocalBounds()).isValid());
    EXPECT_FALSE (processor.pads[1].hasSample());

    // One permit for the header and one for the decode. The wait comes before the tick, since it
    // is the tick that takes the finished load off the tile.
    gate->allow (2);
    editor->waitForLoads();
    editor->timerCallback();
    EXPECT_FALSE (editor->isLoading (1));
    EXPECT_FALSE (editor->padComponents[1]->isLoading);
    ASSERT_TRUE (processor.pads[1].hasSample());

    // Note 38 is the default note of pad 1, the pad that was loaded.
    const auto output = playOnAudioThread (processor, { 38 });
    EXPECT_GT (harness::channelPeaks (output)[0], 0.1f);
}

TEST (EditorLoading, AFolderImportRunsInTheBackgroundShowsHowFarItIsAndThenTheNewKit)
{
    fixtures::TempFolder folder;
    for (const char* name : { "Kick 01.wav", "Snare 01.wav" })
        fixtures::writeWav (folder.file (name), fixtures::constant (1, 2205, 0.5f));

    KovaltoProcessor processor;
    auto* gate = &GatedWavFormat::installIn (processor);
    auto editor = std::make_unique<KovaltoEditor> (processor);
    const GatedWavFormat::OpenAtExit openAtExit { *gate };
    editor->selectPad (4);

    editor->loadFolderChosen (folder.path());
    ASSERT_TRUE (gate->entered.wait (10000));
    editor->timerCallback();
    // Two files are imported, yet every tile shows the load, because the import replaces the whole
    // kit.
    for (auto* tile : editor->padComponents)
        EXPECT_TRUE (tile->isLoading);
    EXPECT_EQ (editor->getSelectedPad(), 4);
    EXPECT_EQ (KovaltoEditor::getChooserStartFolder(), folder.path());

    // The tiles show how many of the files are decoded.
    EXPECT_EQ (editor->padComponents[0]->loadProgress, 0.0f);
    gate->allow (3); // both headers, then the first file
    // The decode runs on another thread, so the progress is polled, with a tick each time to carry
    // it to the tiles. After ten seconds the loop gives up and the check below fails instead of
    // the test hanging.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (editor->padComponents[0]->loadProgress < 0.5f && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::Thread::sleep (2);
        editor->timerCallback();
    }
    // One of two files is 1 / 2 = 0.5. The second decode still lacks its permit, so the figure
    // stays there while it is checked.
    EXPECT_FLOAT_EQ (editor->padComponents[0]->loadProgress, 0.5f);
    EXPECT_FLOAT_EQ (editor->padComponents[5]->loadProgress, 0.5f);

    gate->allow (1);
    editor->waitForLoads();
    editor->timerCallback();
    // The selection stayed on pad 4 during the import and goes to the first pad only with the new
    // kit.
    EXPECT_EQ (editor->getSelectedPad(), 0);
    for (auto* tile : editor->padComponents)
        EXPECT_FALSE (tile->isLoading);
}
