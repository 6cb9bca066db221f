#pragma once

#include "AudioOutputNotice.h"
#include "BackgroundLoader.h"
#include "KitBrowser.h"
#include "KitEditRecorder.h"
#include "FxPanel.h"
#include "KovaltoLookAndFeel.h"
#include "MasterPanel.h"
#include "NoticeBanner.h"
#include "PadBankBar.h"
#include "PadComponent.h"
#include "PadSettingsStrip.h"
#include "SampleEditorPanel.h"
#include "ValueEntry.h"
#include "WaveformOverviews.h"
#include "pad/LoadedSample.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class KovaltoProcessor;

// The plug-in window: header with the file buttons, the pad grid (one bank of 16 pads at a time)
// with the selected pad's settings under it, the selected pad's sample editor and effects panels,
// and the master strip. A 30 Hz timer repaints the meters and the tiles whose pad changed, copies
// the controls the user changed into the pads and the processor, moves the controls whose
// settings the host changed, and collects the loads that ran in the background. Controls that
// are host parameters change them as host gestures.
class KovaltoEditor : public juce::AudioProcessorEditor,
                      public juce::Timer
{
public:
    explicit KovaltoEditor (KovaltoProcessor& processor);

    // The window opens at the size it last had for this instance, else at the default size; every
    // text reads at the default size and stays legible down to the minimum.
    static constexpr int defaultWidth = 1248, defaultHeight = 780;
    static constexpr int minimumWidth = 960, minimumHeight = 600;
    static constexpr int maximumWidth = 2560, maximumHeight = 1600;
    ~KovaltoEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    // Any press or wheel turn in the window may be an edit (see KitEditRecorder).
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    // Rebuilds the tiles of the shown bank (after the number of pads changed).
    void rebuildPadGrid();
    // Selects the pad; an active pad of another bank shows that bank.
    void selectPad (int index);
    int getSelectedPad() const noexcept { return selectedPad; }
    void showBank (int bank);
    int getShownBank() const noexcept { return shownBank; }

    // ADD PAD / REMOVE PAD (the selected pad).
    void addPad();
    void removePad();

    // UNDO / REDO (Ctrl+Z, Ctrl+Shift+Z) of the window's edits. An edit that changes samples is
    // applied on the window's worker, as a kit load is; nothing is undone while a load runs.
    void undo();
    void redo();

    // The pad's right-click menu: Load Sample..., Clear Sample, Rename, Duplicate, Copy Settings,
    // Paste Settings. Public, so that tests and tools can run its items.
    juce::PopupMenu padMenu (int padIndex);

    // Whether a load started from the window has not finished for this pad.
    bool isLoading (int padIndex) const { return loader.isLoading (padIndex); }
    // Blocks until the window's background loads are done (for tools and tests); the next timer
    // tick shows them.
    void waitForLoads() { loader.waitUntilIdle(); }

    // Where the next file chooser opens: the folder last chosen in any Kovalto window.
    static juce::File getChooserStartFolder();

    // What each file button does with its chooser's result; a cancelled chooser passes the empty
    // file, which changes nothing.
    void loadSampleChosen (const juce::File& file);
    void saveKitChosen (const juce::File& file);
    // LOAD KIT and a click in the kit browser: loads the kit on the window's worker thread,
    // showing its progress, then shows the new pads (or, in the browser, why it did not load).
    void loadKitChosen (const juce::File& file);
    void loadFolderChosen (const juce::File& folder);

    // The LOAD SAMPLE chooser's file pattern: every accepted extension in lower and upper case.
    static juce::String sampleChooserPattern();

private:
    KovaltoProcessor& processorRef;

public:
    // Records the window's edits into the processor's history.
    KitEditRecorder editRecorder { processorRef };

    // The children, public so that tests and tools can inspect them.
    KovaltoLookAndFeel editorLookAndFeel;
    WaveformOverviews waveformOverviews; // the whole outlines of the streamed samples the window draws
    juce::OwnedArray<PadComponent> padComponents; // the shown bank's active pads, in pad order
    PadBankBar padBankBar;
    PadSettingsStrip padSettingsStrip;
    SampleEditorPanel sampleEditorPanel;
    FxPanel fxPanel;
    MasterPanel masterPanel;
    juce::TextButton loadSampleButton { "LOAD SAMPLE" };
    juce::TextButton saveKitButton { "SAVE KIT" };
    juce::TextButton loadKitButton { "LOAD KIT" };
    juce::TextButton loadFolderButton { "LOAD FOLDER" };
    juce::TextButton kitsButton { "KITS" }; // shows and hides kitBrowser
    juce::TextButton undoButton { "UNDO" };
    juce::TextButton redoButton { "REDO" };
    KitBrowser kitBrowser;
    double kitLoadFraction = 0.0;
    juce::ProgressBar kitLoadBar { kitLoadFraction }; // in the header, where the kit's name is, while a kit loads
    juce::Label titleLabel { {}, "KOVALTO" };
    juce::Label versionLabel { {}, "v" JucePlugin_VersionString };
    juce::Label subtitleLabel { {}, "DRUM SAMPLER" };
    juce::Label missingSamplesLabel; // "2 SAMPLES MISSING"; empty when none is
    juce::Label cutHitsLabel;        // "3 HITS CUT SHORT" by the disk; hidden while none was
    AudioOutputNotice audioOutputNotice; // the Standalone without an open output
    juce::Label kitNameLabel;        // the loaded kit's name, "(edited)" once changed; its file in the tooltip
    NoticeBanner noticeBanner;       // what the user asked for that did not happen

    // The value readout and typed entry of every knob and bar, after the panels they point into.
    std::vector<std::unique_ptr<ValueEntry>> valueEntries;

private:
    using Completion = void (KovaltoEditor::*) (const juce::File&);

    // What a tile showed when the timer last repainted it.
    struct TileLook
    {
        bool missing = false, loading = false;
        float flash = 0.0f;
        std::uint32_t hits = 0;          // the pad's hit count when last looked at
        bool hitsKnown = false;          // a new tile does not flash for hits played before it
        juce::uint32 lastHitMs = 0;
        LoadedSample::Ptr sample; // held, so a freed sample's address cannot pass for "unchanged"
    };

    juce::Image renderBackground();
    void repaintChangedTiles();
    void launchChooser (const juce::String& title, const juce::String& pattern, int flags, Completion completion,
                        const juce::File& startFolder = getChooserStartFolder());
    void padFileDropped (int padIndex, const juce::File& file);
    void loadInBackground (int padIndex, const juce::File& file);
    void showFinishedLoads();
    void showKitBrowser (bool shown);
    void checkMidiLearn();
    void showMissingSamples();
    void showCutHits();
    void showKitIdentity();
    void moveSelection (int step);
    int firstPadOfShownBank() const noexcept { return shownBank * PadBankBar::padsPerBank; }
    PadComponent* tileForPad (int padIndex) const;
    void showKitChangedElsewhere();
    void connectMasterControls();
    void connectPadSettingBars();
    MasterPanel::Settings processorMasterSettings() const;
    void showProcessorMasterSettings();
    void followProcessorMasterSettings();
    void storeChangedMasterSettings();
    void applyFromHistory (std::optional<KitDescription> kit);
    void historyApplied();
    bool editGestureGoingOn() const;
    void showHistoryButtons();
    void touchedOnChange (std::function<void()>& callback);
    void addValueEntries();
    void showPadMenu (int padIndex);
    void padMenuEdit (std::function<void()> edit);

    int selectedPad = 0;
    int shownBank = 0;
    int gridNumPads = 0; // the number of active pads when the tiles were last built
    std::uint32_t learnStartSequence = 0; // the last note-on's sequence when LEARN was pressed
    bool spaceHeld = false;
    int missingSamplesShown = 0;
    std::uint64_t cutHitsShown = 0;
    int ticksToKitIdentity = 0; // the kit is compared with its loaded state a few times a second, not every tick
    juce::StringArray kitLoadMessages; // written by the kit load or folder import, read once it has finished
    bool kitLoading = false;
    bool kitLoadSucceeded = false; // written by the kit load or folder import, read once it has finished
    BackgroundLoader loader; // a closing window waits for the load that is running
    bool historyApplyRunning = false; // an undo or redo is being applied on the worker
    juce::uint32 lastWheelTime = 0;   // a wheel turn is one gesture until it pauses
    std::optional<KitPadDescription> copiedPadSettings; // the pad menu's Copy Settings
    juce::TooltipWindow tooltipWindow { this, 700 };
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::ComponentBoundsConstrainer sizeConstrainer;
    juce::Image background; // gradient, texture, header and divider lines at the current size
    std::vector<TileLook> tileLooks; // one per tile

    // The master settings as last shown or stored: only controls that differ are stored, so
    // opening the window or a state restore never resets the sound.
    MasterPanel::Settings knownMasterSettings;
    // The processor's master settings when the panel last showed them: the panel follows
    // changes made elsewhere (host automation).
    MasterPanel::Settings shownProcessorMasterSettings;
    RotaryKnob::Gesture masterGesture;
    RotaryKnob::Gesture padBarGesture;

    // Set by the processor after a state restore or kit load, on whatever thread did it.
    std::atomic<bool> kitChangedPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaltoEditor)
};
