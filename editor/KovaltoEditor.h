#pragma once

#include "FxPanel.h"
#include "KovaltoLookAndFeel.h"
#include "MasterPanel.h"
#include "PadComponent.h"
#include "SampleEditorPanel.h"
#include "pad/LoadedSample.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class KovaltoProcessor;

// The plug-in window: header with the file buttons, the pad grid, the selected pad's sample
// editor and effects panels, and the master strip. A 30 Hz timer repaints the meters and the
// tiles whose pad changed, copies the controls the user changed into the pads and the
// processor, and moves the controls whose settings the host changed. Controls that are host
// parameters change them as host gestures.
class KovaltoEditor : public juce::AudioProcessorEditor,
                      public juce::Timer
{
public:
    explicit KovaltoEditor (KovaltoProcessor& processor);
    ~KovaltoEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void rebuildPadGrid();
    void selectPad (int index);
    int getSelectedPad() const noexcept { return selectedPad; }

    // What each file button does with its chooser's result; a cancelled chooser passes the empty
    // file, which changes nothing.
    void loadSampleChosen (const juce::File& file);
    void saveKitChosen (const juce::File& file);
    void loadKitChosen (const juce::File& file);
    void loadFolderChosen (const juce::File& folder);

    // The LOAD SAMPLE chooser's file pattern: every accepted extension in lower and upper case.
    static juce::String sampleChooserPattern();

private:
    KovaltoProcessor& processorRef;

public:
    // The children, public so that tests and tools can inspect them.
    KovaltoLookAndFeel editorLookAndFeel;
    juce::OwnedArray<PadComponent> padComponents;
    SampleEditorPanel sampleEditorPanel;
    FxPanel fxPanel;
    MasterPanel masterPanel;
    juce::TextButton loadSampleButton { "LOAD SAMPLE" };
    juce::TextButton saveKitButton { "SAVE KIT" };
    juce::TextButton loadKitButton { "LOAD KIT" };
    juce::TextButton loadFolderButton { "LOAD FOLDER" };
    juce::Label titleLabel { {}, "KOVALTO" };
    juce::Label versionLabel { {}, "v1.1" };
    juce::Label subtitleLabel { {}, "DRUM SAMPLER" };

private:
    using Completion = void (KovaltoEditor::*) (const juce::File&);

    // What a tile showed when the timer last repainted it.
    struct TileLook
    {
        bool playing = false;
        LoadedSample::Ptr sample; // held, so a freed sample's address cannot pass for "unchanged"
    };

    juce::Image renderBackground();
    void repaintChangedTiles();
    void launchChooser (const juce::String& title, const juce::String& pattern, int flags, Completion completion);
    void padFileDropped (int padIndex, const juce::File& file);
    void showKitChangedElsewhere();
    void connectMasterControls();
    MasterPanel::Settings processorMasterSettings() const;
    void showProcessorMasterSettings();
    void followProcessorMasterSettings();
    void storeChangedMasterSettings();

    int selectedPad = 0;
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

    // Set by the processor after a state restore or kit load, on whatever thread did it.
    std::atomic<bool> kitChangedPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaltoEditor)
};
