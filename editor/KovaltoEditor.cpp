/*
 * Connects the plug-in window's panels to the processor. A 30 Hz timer is the hub: it collects
 * finished loads, carries control values into the processor and changes made elsewhere back to the
 * controls, lets the edit recorder look for an undo step and repaints what changed. Samples and
 * kits load on a background loader, and the tiles show them as loading until the timer finds them
 * finished. Handlers that change the kit mark the recorder as touched, so that the change counts
 * as the user's edit and not as automation.
 */
#include "KovaltoEditor.h"

#include "Palette.h"
#include "engine/ActivePads.h"
#include "engine/PadDescription.h"
#include "engine/PadEdits.h"
#include "engine/KovaltoProcessor.h"
#include "formats/KitFileReader.h"
#include "formats/KitFolderList.h"
#include "pad/AudioFileTypes.h"

namespace
{
    constexpr float designHeight = 600.0f;
    constexpr int refreshRateHz = 30;
    const juce::Colour missingColour { 0xffff6655 };

    // Both resized and renderBackground use these heights, so the painted bands stay under the
    // controls. At the design height s is 1 and the header is 36 pixels; below about 467 pixels of
    // window height the floor of 28 takes over.
    int headerHeightFor (float s) { return juce::jmax (28, (int) (s * 36.0f)); }
    int bottomHeightFor (float s) { return juce::jmax (50, (int) (s * 65.0f)); }

    // Shared by every window of the process, so a reopened window starts where the last one was.
    juce::File& chooserStartFolder()
    {
        static juce::File folder;
        return folder;
    }

    void rememberChooserFolder (const juce::File& folder)
    {
        // A path that is no folder leaves the last good one in place.
        if (folder.isDirectory())
            chooserStartFolder() = folder;
    }
}

juce::File KovaltoEditor::getChooserStartFolder()
{
    return chooserStartFolder();
}

namespace
{
    juce::File homeFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    // Kovalto's kit folder until the user has chosen a folder of their own.
    juce::File kitChooserStartFolder()
    {
        const auto kovaltoKits = homeFolder().getChildFile (".local/share/Kovalto");
        return chooserStartFolder().isDirectory() || ! kovaltoKits.isDirectory() ? chooserStartFolder() : kovaltoKits;
    }
}

juce::String KovaltoEditor::sampleChooserPattern()
{
    // The loaders take "KICK.WAV", but the choosers match patterns case-sensitively on Linux.
    juce::StringArray patterns;
    // With .wav among the extensions, the pattern holds both *.wav and *.WAV.
    for (const auto& extension : audioFileExtensions())
        patterns.add ("*" + extension);
    for (const auto& extension : audioFileExtensions())
        patterns.add ("*" + extension.toUpperCase());
    return patterns.joinIntoString (";");
}

KovaltoEditor::KovaltoEditor (KovaltoProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      kitBrowser (KitFinder::standardFolders (homeFolder()), KitFolderList::defaultFile (homeFolder()))
{
    setLookAndFeel (&editorLookAndFeel);
    // Components outside this window's hierarchy do not inherit its look, so it is made the
    // default as well.
    juce::LookAndFeel::setDefaultLookAndFeel (&editorLookAndFeel);

    titleLabel.setFont (editorLookAndFeel.getBoldFont (25.0f));
    titleLabel.setColour (juce::Label::textColourId, Palette::accentGreen);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    versionLabel.setFont (juce::Font (12.5f));
    versionLabel.setColour (juce::Label::textColourId, Palette::textDim);
    versionLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (versionLabel);

    subtitleLabel.setFont (juce::Font (12.5f, juce::Font::bold));
    subtitleLabel.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (subtitleLabel);

    kitNameLabel.setColour (juce::Label::textColourId, Palette::text);
    kitNameLabel.setJustificationType (juce::Justification::centredLeft);
    // A scale of 1 keeps a long kit name from being squeezed; it is cut off with an ellipsis
    // instead, and the tooltip still tells the whole of it.
    kitNameLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (kitNameLabel);

    missingSamplesLabel.setColour (juce::Label::textColourId, missingColour);
    missingSamplesLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (missingSamplesLabel);

    cutHitsLabel.setColour (juce::Label::textColourId, missingColour);
    cutHitsLabel.setJustificationType (juce::Justification::centredLeft);
    cutHitsLabel.setTooltip ("Hits of samples streamed from disk that ended early because the disk was too slow");
    // Added hidden: showCutHits shows it once the count is above zero.
    addChildComponent (cutHitsLabel);

    const std::pair<juce::TextButton*, std::function<void()>> buttons[] {
        { &loadSampleButton, [this] {
              launchChooser ("Load Sample", sampleChooserPattern(),
                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             &KovaltoEditor::loadSampleChosen);
          } },
        { &saveKitButton, [this] {
              launchChooser ("Save Kit", "*.drumkit", juce::FileBrowserComponent::saveMode, &KovaltoEditor::saveKitChosen);
          } },
        { &loadKitButton, [this] {
              launchChooser ("Load Kit", KitFileReader::chooserPattern(),
                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             &KovaltoEditor::loadKitChosen, kitChooserStartFolder());
          } },
        { &kitsButton, [this] { showKitBrowser (! kitBrowser.isVisible()); } },
        { &undoButton, [this] { undo(); } },
        { &redoButton, [this] { redo(); } },
        { &loadFolderButton, [this] {
              launchChooser ("Select Sample Folder", {},
                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                             &KovaltoEditor::loadFolderChosen);
          } },
    };

    for (const auto& [button, action] : buttons)
    {
        button->setColour (juce::TextButton::buttonColourId, Palette::accentBlue);
        button->setColour (juce::TextButton::textColourOffId, Palette::text);
        button->setWantsKeyboardFocus (false); // Space plays the selected pad, not the last button
        addAndMakeVisible (*button);
        button->onClick = action;
    }

    // A kit picked in the browser takes the same path as one picked in the file chooser.
    kitBrowser.onKitChosen = [this] (const juce::File& kit) { loadKitChosen (kit); };
    kitBrowser.onClose = [this] { showKitBrowser (false); };
    addChildComponent (kitBrowser);
    addChildComponent (noticeBanner);
    addChildComponent (audioOutputNotice);
    addChildComponent (kitLoadBar);

    padBankBar.onBankChosen = [this] (int bank) { showBank (bank); };
    padBankBar.onAddPad = [this] { addPad(); };
    padBankBar.onRemovePad = [this] { removePad(); };
    addAndMakeVisible (padBankBar);

    // Gives text such as "pad 3 (Snare), pad 7 (Clap)", with pads counted from 1, or an empty
    // string when no other pad has the note.
    padSettingsStrip.describeOtherPadsOn = [this] (int note) {
        juce::StringArray others;
        for (int i = 0; i < processorRef.getNumPads(); ++i)
            if (i != selectedPad && processorRef.pads[(size_t) i].midiNote.load() == note)
                others.add ("pad " + juce::String (i + 1) + " (" + processorRef.pads[(size_t) i].getLabel().name + ")");
        return others.joinIntoString (", ");
    };
    // Notes played before learning began must not count, so checkMidiLearn waits for a sequence
    // number other than this one.
    padSettingsStrip.onLearnStarted = [this] { learnStartSequence = processorRef.lastNoteOn.read().sequence; };
    padSettingsStrip.onNameChanged = [this] {
        editRecorder.touched();
        sampleEditorPanel.refreshFromPad();
        if (auto* tile = tileForPad (selectedPad))
            tile->repaint();
    };
    addAndMakeVisible (padSettingsStrip);

    // Edits that can arrive without a press in the window: a typed value, a choice from a list.
    for (auto* typed : { &padSettingsStrip.noteSlider, &padSettingsStrip.voicesSlider })
        touchedOnChange (typed->onValueChange);
    for (auto* box : { &padSettingsStrip.outputBox, &padSettingsStrip.chokeBox })
        touchedOnChange (box->onChange);

    sampleEditorPanel.waveformDisplay.overviews = &waveformOverviews;
    addAndMakeVisible (sampleEditorPanel);
    addAndMakeVisible (fxPanel);
    addAndMakeVisible (masterPanel);

    connectMasterControls();
    connectPadSettingBars();
    showProcessorMasterSettings();
    showHistoryButtons();
    addValueEntries();
    // Listens to nested children too: this is how mouseDown, mouseUp and mouseWheelMove hear of
    // presses and wheel turns on the controls inside the panels.
    addMouseListener (this, true);
    rebuildPadGrid();
    selectPad (0);

    // A restore or kit load may come from a host thread; the timer picks it up on this one.
    {
        const juce::ScopedLock lock (processorRef.kitChangedLock);
        processorRef.onKitChanged = [this] { kitChangedPending = true; };
    }

    sizeConstrainer.setMinimumSize (minimumWidth, minimumHeight);
    sizeConstrainer.setMaximumSize (maximumWidth, maximumHeight);
    setConstrainer (&sizeConstrainer);
    const auto remembered = processorRef.editorSize;
    if (remembered.x >= minimumWidth && remembered.y >= minimumHeight && remembered.x <= maximumWidth && remembered.y <= maximumHeight)
        setSize (remembered.x, remembered.y);
    else
        setSize (defaultWidth, defaultHeight);
    setResizable (true, true);
    // Lets the window itself take the keyboard focus, so that keyPressed gets the arrows, Space
    // and the undo keys.
    setWantsKeyboardFocus (true);

    startTimerHz (refreshRateHz);
}

KovaltoEditor::~KovaltoEditor()
{
    stopTimer();

    {
        // The callback captures this window, so it has to be gone before the window is. It is
        // cleared under the same lock it was set under.
        const juce::ScopedLock lock (processorRef.kitChangedLock);
        processorRef.onKitChanged = nullptr;
    }

    // Another instance's window may have made its own look-and-feel the default since.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &editorLookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // The look-and-feel is a member and is destroyed before the Component base, which must not be
    // left pointing to it.
    setLookAndFeel (nullptr);
}

//==============================================================================
void KovaltoEditor::paint (juce::Graphics& g)
{
    // The timer repaints tiles and meters 30 times a second; the background under them is the same
    // every time, so it is drawn once per size and then copied.
    if (background.getWidth() != getWidth() || background.getHeight() != getHeight())
        background = renderBackground();

    g.drawImageAt (background, 0, 0);
}

juce::Image KovaltoEditor::renderBackground()
{
    const int w = getWidth();
    const int h = getHeight();
    const float s = (float) h / designHeight;

    // An image needs at least one pixel each way, and the grid is first built before the window
    // has a size. The pixels are not cleared, because the gradient fills them all.
    juce::Image image (juce::Image::RGB, juce::jmax (w, 1), juce::jmax (h, 1), false);
    juce::Graphics g (image);

    g.setGradientFill (juce::ColourGradient::vertical (Palette::background, 0.0f, Palette::background.darker (0.3f), (float) h));
    g.fillAll();
    editorLookAndFeel.drawNoiseTexture (g, getLocalBounds());

    const int headerH = headerHeightFor (s);
    g.setColour (Palette::background.darker (0.4f));
    g.fillRect (0, 0, w, headerH);
    g.setColour (Palette::accentBlue.withAlpha (0.3f));
    g.drawHorizontalLine (headerH, 0.0f, (float) w);

    // At 600 pixels high this is 600 - 65 - 4 = 531, just above the master panel.
    const int yb = h - bottomHeightFor (s) - 4;
    g.setColour (Palette::accentBlue.withAlpha (0.4f));
    // The 0.52 is the pad grid's share of the width in resized; the two must change together for
    // the divider to stay between the halves.
    g.drawVerticalLine ((int) ((float) w * 0.52f) - 2, 30.0f, (float) yb);
    g.drawHorizontalLine (yb - 1, 0.0f, (float) w);

    return image;
}

void KovaltoEditor::resized()
{
    const int w = getWidth();
    const float s = (float) getHeight() / designHeight;
    processorRef.editorSize = { w, getHeight() };

    auto area = getLocalBounds();
    // The header is cut from both ends, and the kit name gets what remains in the middle, so a
    // further header item makes the name narrower.
    auto hdr = area.removeFromTop (headerHeightFor (s)).reduced (8, 4);

    titleLabel.setFont (editorLookAndFeel.getBoldFont (juce::jmax (s * 26.0f, 18.0f)));
    titleLabel.setBounds (hdr.removeFromLeft ((int) (s * 140.0f)));
    versionLabel.setFont (juce::Font (juce::jmax (s * 13.0f, 10.0f)));
    versionLabel.setBounds (hdr.removeFromRight ((int) (s * 50.0f)));
    missingSamplesLabel.setFont (juce::Font (juce::jmax (s * 13.0f, 10.0f), juce::Font::bold));
    missingSamplesLabel.setBounds (hdr.removeFromLeft ((int) (s * 125.0f)));
    cutHitsLabel.setFont (missingSamplesLabel.getFont());
    if (cutHitsLabel.isVisible())
        cutHitsLabel.setBounds (hdr.removeFromLeft ((int) (s * 140.0f)));
    kitNameLabel.setFont (juce::Font (juce::jmax (s * 14.0f, 11.0f), juce::Font::bold));

    // At the design height the wide buttons are 90 pixels, the kit buttons 72 and the small ones
    // 54. Each is cut from the right, so the first one placed stands furthest right.
    const int bw = juce::jmax (60, (int) (s * 90.0f));
    const int bs = (int) ((float) bw * 0.8f);
    loadFolderButton.setBounds (hdr.removeFromRight (bw).reduced (2));
    loadKitButton.setBounds (hdr.removeFromRight (bs).reduced (2));
    saveKitButton.setBounds (hdr.removeFromRight (bs).reduced (2));
    loadSampleButton.setBounds (hdr.removeFromRight (bw).reduced (2));
    kitsButton.setBounds (hdr.removeFromRight ((int) ((float) bs * 0.75f)).reduced (2));
    redoButton.setBounds (hdr.removeFromRight ((int) ((float) bs * 0.75f)).reduced (2));
    undoButton.setBounds (hdr.removeFromRight ((int) ((float) bs * 0.75f)).reduced (2));
    kitNameLabel.setBounds (hdr.reduced (4, 0));
    // A kit loading shows its progress where its name will be.
    kitLoadBar.setBounds (hdr.reduced (4, juce::jmax (3, hdr.getHeight() / 6)));

    masterPanel.setBounds (area.removeFromBottom (bottomHeightFor (s)).reduced (4, 2));
    // Laid over the area without being cut from it, so a notice that appears covers the top of the
    // panels but moves nothing. The audio notice goes directly below.
    noticeBanner.setBounds (area.getX(), area.getY(), w, juce::jmax (24, (int) (s * 30.0f)));
    audioOutputNotice.setBounds (noticeBanner.getBounds().translated (0, noticeBanner.getHeight()));

    auto grid = area.removeFromLeft ((int) ((float) w * 0.52f)).reduced (6);
    auto gridTitleRow = grid.removeFromTop ((int) (s * 20.0f));
    subtitleLabel.setFont (juce::Font (juce::jmax (s * 14.0f, 11.0f), juce::Font::bold));
    subtitleLabel.setBounds (gridTitleRow.removeFromLeft ((int) (s * 110.0f)));
    padBankBar.setBounds (gridTitleRow.reduced (0, 1));


    padSettingsStrip.setBounds (grid.removeFromBottom (juce::jmax (50, (int) (s * PadSettingsStrip::designHeight))));
    grid.removeFromBottom (juce::jmax (3, (int) (s * 6.0f)));

    // The strip has already been cut off, so the browser covers the tiles and leaves the selected
    // pad's settings in reach.
    kitBrowser.setBounds (grid);

    if (! padComponents.isEmpty())
    {
        // Always four columns, and as many rows as the fullest bank needs, so every bank's tiles
        // have the same size; the pixels the divisions leave over stay empty.
        const int n = padComponents.size();
        // Adding 3 rounds the division up: 5 pads need (5 + 3) / 4 = 2 rows.
        const int rows = (juce::jmin (gridNumPads, PadBankBar::padsPerBank) + 3) / 4;
        const int cellW = grid.getWidth() / 4;
        const int cellH = grid.getHeight() / juce::jmax (1, rows);

        for (int i = 0; i < n; ++i)
            padComponents[i]->setBounds (grid.getX() + (i % 4) * cellW, grid.getY() + (i / 4) * cellH, cellW, cellH);
    }

    auto right = area.reduced (4);
    sampleEditorPanel.setBounds (right.removeFromTop ((int) ((float) right.getHeight() * 0.55f)).reduced (0, 2));
    fxPanel.setBounds (right.reduced (0, 2));

    // Each tile keeps the background under it, so that repainting a tile leaves this window's
    // paint out.
    background = renderBackground();
    for (auto* tile : padComponents)
        tile->setBackdrop (background, tile->getPosition());
}

//==============================================================================
void KovaltoEditor::rebuildPadGrid()
{
    // The tile looks are matched to the tiles by position, so both lists start afresh together.
    padComponents.clear();
    tileLooks.clear();

    gridNumPads = processorRef.getNumPads();
    // When the last pad of the last bank is removed, the shown bank falls back to one that exists.
    // With no pads at all it is bank 0.
    shownBank = juce::jlimit (0, juce::jmax (0, PadBankBar::bankOfPad (gridNumPads - 1)), shownBank);

    const int first = firstPadOfShownBank();
    // A tile carries its pad's index in the whole kit, while its place in padComponents counts
    // from the bank's first pad; tileForPad converts between the two.
    for (int i = first; i < juce::jmin (first + PadBankBar::padsPerBank, processorRef.getNumPads()); ++i)
    {
        auto* tile = new PadComponent (processorRef.pads[(size_t) i],
                                       [this] (int padIndex, const juce::File& file) { padFileDropped (padIndex, file); },
                                       i);
        tile->onSelect = [this] (int padIndex) { selectPad (padIndex); };
        tile->onHit = [this] (int padIndex) { processorRef.hitPad (padIndex, 1.0f); };
        tile->onRelease = [this] (int padIndex) { processorRef.releasePad (padIndex); };
        tile->onMenuRequested = [this] (int padIndex) { showPadMenu (padIndex); };
        tile->isSelected = (i == selectedPad);
        tile->overviews = &waveformOverviews;
        addAndMakeVisible (tile);
        padComponents.add (tile);
    }

    tileLooks.resize ((size_t) padComponents.size());
    padBankBar.show (gridNumPads, shownBank);

    // Tiles just added lie above the older children and would cover an open browser.
    if (kitBrowser.isVisible())
        kitBrowser.toFront (false);

    resized();
}

void KovaltoEditor::selectPad (int index)
{
    const bool active = index >= 0 && index < processorRef.getNumPads();

    // Stored even when no such pad exists, in which case the panels keep the pad they had. That is
    // why users of selectedPad check its range first.
    selectedPad = index;

    // A pad on another bank needs that bank's tiles before the loop below can mark it. A click on
    // a tile does not get here, as its pad is on the shown bank, so no tile is destroyed inside
    // its own callback.
    if (active && PadBankBar::bankOfPad (index) != shownBank)
    {
        shownBank = PadBankBar::bankOfPad (index);
        rebuildPadGrid();
    }

    for (auto* tile : padComponents)
    {
        tile->isSelected = (tile->getPadIndex() == index);
        tile->repaint();
    }

    if (active)
    {
        auto* pad = &processorRef.pads[(size_t) index];
        sampleEditorPanel.setPad (pad, &processorRef.hostParameters.forPad (index));
        fxPanel.setPad (pad);
        padSettingsStrip.setPad (pad, index);
    }
}

void KovaltoEditor::showBank (int bank)
{
    if (padBankBar.isBankDimmed (bank))
        return;

    // A selected pad that lies in the new bank stays selected, otherwise the bank's first pad is
    // taken. The bank is already shown by then, so selectPad does not build the grid a second
    // time.
    const int first = bank * PadBankBar::padsPerBank;
    const bool selectionInBank = PadBankBar::bankOfPad (selectedPad) == bank;
    shownBank = bank;
    rebuildPadGrid();
    selectPad (selectionInBank ? selectedPad : first);
}

PadComponent* KovaltoEditor::tileForPad (int padIndex) const
{
    // Null for a pad on another bank, so each caller has to check.
    const int local = padIndex - firstPadOfShownBank();
    return local >= 0 && local < padComponents.size() ? padComponents[local] : nullptr;
}

void KovaltoEditor::addPad()
{
    editRecorder.touched();
    if (! ActivePads::add (processorRef))
        return;

    rebuildPadGrid();
    // The new pad is the last one; if it opened a new bank, selectPad turns to it.
    selectPad (processorRef.getNumPads() - 1);
}

void KovaltoEditor::removePad()
{
    // The pads after it move down, samples and all: a load still writing one of them finishes first.
    const int padToRemove = selectedPad;
    if (loader.isBusy())
    {
        // Collecting the finished loads can select pad 0, which is why the pad to remove was noted
        // beforehand.
        loader.waitUntilIdle();
        showFinishedLoads();
    }

    editRecorder.touched();
    if (! ActivePads::remove (processorRef, padToRemove))
        return;

    rebuildPadGrid();
    // Keeps the position: after removing index 5 of 8 pads, the pad that moved into 5 is selected.
    // After removing index 7, only 7 pads remain and min (7, 6) selects the new last one.
    selectPad (juce::jmin (padToRemove, processorRef.getNumPads() - 1));
}

void KovaltoEditor::undo()
{
    // The check comes before takeUndo because a kit once taken must be applied: the recorder stays
    // blocked until then. A running load makes the command do nothing.
    if (! loader.isBusy())
        applyFromHistory (editRecorder.takeUndo());
}

void KovaltoEditor::redo()
{
    if (! loader.isBusy())
        applyFromHistory (editRecorder.takeRedo());
}

juce::PopupMenu KovaltoEditor::padMenu (int padIndex)
{
    juce::PopupMenu menu;
    const bool hasSample = ! processorRef.pads[(size_t) padIndex].getSampleSource().isEmpty();

    // Acts on the selected pad, as the button does; showPadMenu has selected this menu's pad by
    // then.
    menu.addItem ("Load Sample...", [this] { loadSampleButton.triggerClick(); });
    menu.addItem ("Clear Sample", hasSample, false, [this, padIndex] {
        padMenuEdit ([this, padIndex] { PadEdits::clearSample (processorRef, padIndex); });
    });
    menu.addItem ("Rename", [this] { padSettingsStrip.nameLabel.showEditor(); });
    menu.addItem ("Duplicate", processorRef.getNumPads() < KovaltoProcessor::maxPads, false, [this, padIndex] {
        padMenuEdit ([this, padIndex] {
            if (ActivePads::duplicate (processorRef, padIndex))
            {
                rebuildPadGrid();
                // The copy is expected directly after its original, and the grid is rebuilt first
                // because the number of pads grew.
                selectPad (padIndex + 1);
            }
        });
    });
    menu.addSeparator();
    menu.addItem ("Copy Settings", [this, padIndex] {
        copiedPadSettings = PadDescription::of (processorRef.pads[(size_t) padIndex]);
    });
    menu.addItem ("Paste Settings", copiedPadSettings.has_value(), false, [this, padIndex] {
        if (copiedPadSettings.has_value())
            padMenuEdit ([this, padIndex] { PadEdits::pasteSettings (processorRef, padIndex, *copiedPadSettings); });
    });

    return menu;
}

void KovaltoEditor::showPadMenu (int padIndex)
{
    if (padIndex < 0 || padIndex >= processorRef.getNumPads())
        return;

    // Loading and renaming from the menu work on the selected pad and not on padIndex, so the two
    // are made the same before the menu opens.
    selectPad (padIndex);
    juce::PopupMenu::Options options;
    if (auto* tile = tileForPad (padIndex))
        options = options.withTargetComponent (tile);
    padMenu (padIndex).showMenuAsync (options);
}

void KovaltoEditor::padMenuEdit (std::function<void()> edit)
{
    // The pad's samples may be changing on the worker: that load finishes first.
    if (loader.isBusy())
    {
        loader.waitUntilIdle();
        showFinishedLoads();
    }

    // Marked only now, after the wait, so that the mark is there for the edit that follows.
    editRecorder.touched();
    edit();
    // The edit went into the processor behind the panels, so they load the pad again.
    showKitChangedElsewhere();
}

void KovaltoEditor::applyFromHistory (std::optional<KitDescription> kit)
{
    if (! kit.has_value())
        return;

    // A kit that keeps the samples in place needs no decoding and is applied at once. A single pad
    // with another sample source sends the whole kit to the worker.
    bool samplesChange = false;
    for (size_t i = 0; i < kit->pads.size() && i < processorRef.pads.size(); ++i)
        samplesChange = samplesChange || kit->pads[i].sample != processorRef.pads[i].getSampleSource();

    if (! samplesChange)
    {
        processorRef.applyKit (*kit, KovaltoProcessor::FailedSamples::keepTheirPaths);
        historyApplied();
        return;
    }

    // Undo and kit loads both finish as a wholeKit job; this flag tells showFinishedLoads which of
    // them ended.
    historyApplyRunning = true;
    auto& kovalto = processorRef;
    // Noted on this thread before the job starts, so the worker can tell whether the history was
    // cleared while it waited its turn.
    const auto clears = processorRef.editHistory.clearRequests();
    loader.start (BackgroundLoader::wholeKit, [&kovalto, clears, kit = std::move (*kit)] (LoadProgress& progress) {
        // A restore that came first replaced the kit the edit was undone on.
        if (kovalto.editHistory.clearRequests() == clears)
            kovalto.applyKit (kit, KovaltoProcessor::FailedSamples::keepTheirPaths, &progress);
    });

    for (auto* tile : padComponents)
    {
        tile->isLoading = true;
        tile->repaint();
    }
}

void KovaltoEditor::historyApplied()
{
    // The host hears of the changed settings first, then applied() lets the recorder work again
    // with this kit as its baseline, and the panels load the result last. Skipping applied() would
    // leave the recorder recording nothing.
    processorRef.hostParameters.notifyHostOfChanges();
    editRecorder.applied();
    showKitChangedElsewhere();
    showHistoryButtons();
}

bool KovaltoEditor::editGestureGoingOn() const
{
    // A wheel has no release, so a pause ends its gesture. After a turn at 1000 ms, a tick at 1300
    // still counts as turning and one at 1400 does not, which makes one undo step of a run of
    // turns. The unsigned subtraction stays right when the millisecond counter wraps.
    constexpr juce::uint32 wheelPauseMs = 400;
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        || juce::Time::getMillisecondCounter() - lastWheelTime < wheelPauseMs
        || loader.isBusy();
}

void KovaltoEditor::showHistoryButtons()
{
    undoButton.setEnabled (editRecorder.canUndo());
    redoButton.setEnabled (editRecorder.canRedo());
}

void KovaltoEditor::addValueEntries()
{
    // Controls of host parameters read and show text as the parameter does (every pad's
    // parameters have the same text); the others by their unit.
    const auto& parameters = processorRef.hostParameters;
    const auto& padParameters = parameters.forPad (0);
    auto& panel = sampleEditorPanel;

    const auto padText = [&padParameters] (HostParameters::PadSetting setting) {
        return ValueEntry::of (*padParameters[(size_t) setting]);
    };
    const auto decibels = ValueEntry::of (ValueUnit::decibels), percent = ValueEntry::of (ValueUnit::percent);

    const std::pair<juce::Slider*, ValueEntry::Text> controls[] {
        { &panel.attackSlider, padText (HostParameters::attack) },   { &panel.decaySlider, padText (HostParameters::decay) },
        { &panel.sustainSlider, padText (HostParameters::sustain) }, { &panel.releaseSlider, padText (HostParameters::release) },
        { &panel.pitchSlider, padText (HostParameters::pitch) },     { &panel.panSlider, padText (HostParameters::pan) },
        { &panel.cutoffSlider, padText (HostParameters::cutoff) },   { &panel.resoSlider, padText (HostParameters::resonance) },
        { &padSettingsStrip.velocitySlider, padText (HostParameters::velocityTracking) },
        { &masterPanel.masterVolumeSlider, ValueEntry::of (parameters.masterVolume()) },
        { &masterPanel.masterTuneSlider, ValueEntry::of (parameters.masterTune()) },
        { &masterPanel.masterPanSlider, ValueEntry::of (parameters.masterPan()) },
        { &fxPanel.thresholdSlider, decibels }, { &fxPanel.ratioSlider, ValueEntry::of (ValueUnit::factor) },
        { &fxPanel.eqLowSlider, decibels },     { &fxPanel.eqMidSlider, decibels },
        { &fxPanel.eqHighSlider, decibels },    { &fxPanel.driveSlider, percent },
        { &fxPanel.mixSlider, percent },        { &fxPanel.reverbSizeSlider, percent },
        { &fxPanel.reverbDecaySlider, percent },
    };
    for (const auto& [slider, text] : controls)
        valueEntries.push_back (std::make_unique<ValueEntry> (*slider, text, this));

    // The volume bar moves in dB; its parameter holds a gain.
    const auto volumeText = ValueEntry::of (*padParameters[(size_t) HostParameters::volume]);
    auto& volumeBar = padSettingsStrip.volumeSlider;
    // Shows the bar's own dB text, but has the parameter parse what is typed. That gives a gain,
    // which is turned back into dB for the bar.
    valueEntries.push_back (std::make_unique<ValueEntry> (
        volumeBar,
        ValueEntry::Text { [&volumeBar] (double db) { return volumeBar.getTextFromValue (db); },
                           [volumeText] (const juce::String& typed) {
                               return PadSettingsStrip::dbForGain ((float) volumeText.parse (typed));
                           } },
        this));

    for (auto& entry : valueEntries)
        entry->onEntered = [this] { editRecorder.touched(); };
}

void KovaltoEditor::touchedOnChange (std::function<void()>& callback)
{
    // The control's present handler moves into the new one and runs first. This has to happen
    // after the panel has set its handler: assigning the callback again later would drop the mark.
    callback = [this, inner = std::move (callback)] {
        if (inner)
            inner();
        editRecorder.touched();
    };
}

void KovaltoEditor::mouseDown (const juce::MouseEvent&)
{
    editRecorder.touched();
}

void KovaltoEditor::mouseUp (const juce::MouseEvent&)
{
    // Buttons act on release, so the release marks the window as well as the press.
    editRecorder.touched();
}

void KovaltoEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    editRecorder.touched();
    // Starts the pause that editGestureGoingOn waits for.
    lastWheelTime = juce::Time::getMillisecondCounter();
}

void KovaltoEditor::moveSelection (int step)
{
    // Counts through the whole kit, so a step can lead into the next bank, and selectPad turns to
    // it. A step past either end is ignored and does not wrap round.
    const int target = selectedPad + step;
    if (target >= 0 && target < processorRef.getNumPads())
        selectPad (target);
}

bool KovaltoEditor::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    // Escape is taken only while the browser is open; otherwise it falls through and is reported
    // as not handled.
    if (code == juce::KeyPress::escapeKey && kitBrowser.isVisible())
    {
        showKitBrowser (false);
        return true;
    }
    const auto modifiers = key.getModifiers();

    // The command modifier is Ctrl on Linux and Windows and Command on macOS. With it, Z undoes,
    // while Shift+Z and Y redo.
    if (modifiers.isCommandDown() && (code == 'Z' || code == 'z' || code == 'Y' || code == 'y'))
    {
        if (code == 'Y' || code == 'y' || modifiers.isShiftDown())
            redo();
        else
            undo();
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        moveSelection (code == juce::KeyPress::leftKey ? -1 : 1);
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        moveSelection (code == juce::KeyPress::upKey ? -4 : 4); // a row of the grid
        return true;
    }

    if (code == juce::KeyPress::spaceKey)
    {
        // Auto-repeat while the key is held does not retrigger.
        if (! spaceHeld && selectedPad >= 0 && selectedPad < processorRef.getNumPads())
        {
            spaceHeld = true;
            processorRef.hitPad (selectedPad, 1.0f);
        }
        // Repeats are swallowed as well, so that a held Space is not passed on as an unhandled
        // key.
        return true;
    }

    return false;
}

bool KovaltoEditor::keyStateChanged (bool)
{
    // JUCE reports a key going up only as a change of state, without saying which key, so Space is
    // looked up here.
    if (spaceHeld && ! juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey))
    {
        spaceHeld = false;
        processorRef.releasePad (selectedPad);
    }

    return false;
}

void KovaltoEditor::padFileDropped (int padIndex, const juce::File& file)
{
    if (file.exists())
        rememberChooserFolder (file.getParentDirectory());

    loadInBackground (padIndex, file);
}

void KovaltoEditor::loadInBackground (int padIndex, const juce::File& file)
{
    if (padIndex < 0 || padIndex >= processorRef.getNumPads())
        return;

    editRecorder.touched();
    auto& kovalto = processorRef;
    // The job has its own copies of the index and the file, as it may run after this method has
    // returned.
    loader.start (padIndex, [&kovalto, padIndex, file] (LoadProgress& progress) {
        kovalto.loadSampleIntoPad (padIndex, file, &progress);
    });

    // The pad may lie on a bank that is not shown, and then there is no tile to mark. The mark is
    // set here so that it does not wait for the next tick.
    if (auto* tile = tileForPad (padIndex))
    {
        tile->isLoading = true;
        tile->repaint();
    }
}

void KovaltoEditor::showFinishedLoads()
{
    // Targets are pad indices, or wholeKit for a job that replaces the kit.
    for (const int target : loader.collectFinished())
    {
        if (target == BackgroundLoader::wholeKit && historyApplyRunning)
        {
            historyApplyRunning = false;
            historyApplied();
        }
        else if (target == BackgroundLoader::wholeKit)
        {
            // The new kit may have another number of pads, so the tiles are built anew and the
            // selection returns to the first pad.
            rebuildPadGrid();
            selectPad (0);

            // With a second kit load still waiting, the progress bar stays until the last one is
            // done. A folder import does not set kitLoading, so it skips this block and leaves the
            // browser as it is.
            if (kitLoading && ! loader.isLoading (BackgroundLoader::wholeKit))
            {
                kitLoading = false;
                kitLoadBar.setVisible (false);
                kitNameLabel.setVisible (true);
                // A kit that did not load says why in the browser; one that did makes way for its pads.
                showKitBrowser (! kitLoadSucceeded);
                // Set after showKitBrowser, because opening the browser starts a search that
                // writes the same line.
                kitBrowser.showMessage (kitLoadMessages.joinIntoString ("; "));
            }

            // A load or import that failed says so until dismissed (one called off says nothing).
            if (! loader.isLoading (BackgroundLoader::wholeKit) && ! kitLoadSucceeded && ! kitLoadMessages.isEmpty())
                noticeBanner.show ("Kit not loaded: " + kitLoadMessages.joinIntoString ("; ") + ". The kit in use is as it was.");
            // One that loaded but not whole (instruments beyond the pads, opcodes not played) says what it left.
            else if (! loader.isLoading (BackgroundLoader::wholeKit) && kitLoadSucceeded && ! kitLoadMessages.isEmpty())
                noticeBanner.show ("Kit loaded: " + kitLoadMessages.joinIntoString ("; ") + ".");
        }
        else if (target == selectedPad)
        {
            // The sample editor has no other cue to load the new sample; the tile itself is
            // repainted by repaintChangedTiles.
            sampleEditorPanel.refreshFromPad();
        }
    }
}

//==============================================================================
void KovaltoEditor::launchChooser (const juce::String& title, const juce::String& pattern, int chooserFlags, Completion completion,
                                   const juce::File& startFolder)
{
    // Replacing the chooser drops the previous one with its callback. The framework's own chooser,
    // in the window's colours, rather than the desktop's.
    fileChooser = std::make_unique<juce::FileChooser> (title, startFolder, pattern, false, false, nullptr);
    // A cancelled chooser passes an empty File, so each completion method begins by turning away a
    // result it cannot use.
    fileChooser->launchAsync (chooserFlags, [this, completion] (const juce::FileChooser& chooser) {
        (this->*completion) (chooser.getResult());
    });
}

void KovaltoEditor::loadSampleChosen (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    rememberChooserFolder (file.getParentDirectory());
    // The sample goes to the pad selected now, which may differ from the one selected when the
    // chooser opened.
    loadInBackground (selectedPad, file);
}

void KovaltoEditor::saveKitChosen (const juce::File& file)
{
    if (file == juce::File())
        return;

    rememberChooserFolder (file.getParentDirectory());
    // A name without the kit ending gets it, and another ending is replaced: both "live" and
    // "live.txt" are saved as "live.drumkit".
    const auto saved = processorRef.saveKit (file.hasFileExtension (".drumkit") ? file : file.withFileExtension ("drumkit"));

    // A save that did not happen must not pass for one: the user would close the project
    // believing the kit is on the disk.
    if (saved.failed())
        noticeBanner.show ("Kit not saved: " + saved.getErrorMessage() + ". Any kit file already there is as it was.");
}

void KovaltoEditor::loadKitChosen (const juce::File& file)
{
    if (! file.exists() || ! KitFileReader::isKitFile (file))
        return;

    // A kit may itself be a folder, which is then remembered instead of its parent.
    rememberChooserFolder (file.isDirectory() ? file : file.getParentDirectory());

    // The kit's samples decode on the worker; the grid is rebuilt once they have.
    kitLoading = true;
    editRecorder.touched();
    auto& kovalto = processorRef;
    loader.start (BackgroundLoader::wholeKit, [&kovalto, file, this] (LoadProgress& progress) {
        // Written on the worker. showFinishedLoads reads the result and the messages only once no
        // wholeKit job is left, so it does not see them half written.
        kitLoadSucceeded = kovalto.loadKit (file, &progress, &kitLoadMessages);
    });

    for (auto* tile : padComponents)
    {
        tile->isLoading = true;
        tile->repaint();
    }
}

void KovaltoEditor::showKitBrowser (bool shown)
{
    // Only opening it starts a search: a call while it is already open keeps the list and any
    // search under way.
    if (shown && ! kitBrowser.isVisible())
        kitBrowser.refresh();

    kitBrowser.setVisible (shown);
    if (shown)
        kitBrowser.toFront (false);
}

void KovaltoEditor::loadFolderChosen (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    rememberChooserFolder (folder);

    // The import decodes a whole folder: the grid is rebuilt once it has finished.
    editRecorder.touched();
    auto& kovalto = processorRef;
    // Shares the result members with loadKitChosen but leaves kitLoading unset: the kit name stays
    // in the header and the loading marks on the tiles show that work is going on.
    loader.start (BackgroundLoader::wholeKit, [&kovalto, folder, this] (LoadProgress& progress) {
        kitLoadSucceeded = kovalto.loadKitFromFolder (folder, &progress, &kitLoadMessages);
    });
    for (auto* tile : padComponents)
    {
        tile->isLoading = true;
        tile->repaint();
    }
}

//==============================================================================
void KovaltoEditor::showKitChangedElsewhere()
{
    // Also used after undo, redo and pad menu edits. The tiles are rebuilt only when the number of
    // pads differs; otherwise selecting the pad again is enough to reload the panels and repaint
    // the tiles.
    if (gridNumPads != processorRef.getNumPads())
        rebuildPadGrid();

    // The selection stays on its index if the new kit has such a pad, else it goes to the first.
    const bool selectionStillActive = selectedPad >= 0 && selectedPad < processorRef.getNumPads();
    selectPad (selectionStillActive ? selectedPad : 0);
    showProcessorMasterSettings();

    if (const auto notice = processorRef.takeRestoreNotice(); notice.isNotEmpty())
        noticeBanner.show (notice);
}

void KovaltoEditor::connectMasterControls()
{
    // Each drag is a host gesture; values are stored as they change (and by the timer, for
    // changes that arrive without a notification).
    const auto& parameters = processorRef.hostParameters;
    const std::pair<juce::Slider*, SettingParameter*> knobs[] {
        { &masterPanel.masterVolumeSlider, &parameters.masterVolume() },
        { &masterPanel.masterTuneSlider, &parameters.masterTune() },
        { &masterPanel.masterPanSlider, &parameters.masterPan() },
    };

    for (auto [knob, parameter] : knobs)
    {
        knob->onDragStart = [this, parameter = parameter] { masterGesture.begin (parameter); };
        knob->onValueChange = [this] { storeChangedMasterSettings(); };
        // The last value is stored before the gesture ends, so that the host gets it as part of
        // the drag.
        knob->onDragEnd = [this] { storeChangedMasterSettings(); masterGesture.end(); };
    }

    masterPanel.limiterToggle.onClick = [this] {
        // A click has no drag around it, so it makes a whole gesture of its own: begin, one value,
        // end.
        masterGesture.begin (&processorRef.hostParameters.limiter());
        storeChangedMasterSettings();
        masterGesture.end();
    };
}

void KovaltoEditor::connectPadSettingBars()
{
    // The bars write the pad themselves; the host hears of it on the timer and, last, at the drag's end.
    const std::pair<juce::Slider*, HostParameters::PadSetting> bars[] {
        { &padSettingsStrip.volumeSlider, HostParameters::volume },
        { &padSettingsStrip.velocitySlider, HostParameters::velocityTracking },
    };

    for (auto [bar, setting] : bars)
    {
        bar->onDragStart = [this, setting = setting] {
            // The gesture belongs to the pad selected when the drag starts, and ending it does not
            // look at the selection again.
            if (selectedPad >= 0 && selectedPad < processorRef.getNumPads())
                padBarGesture.begin (processorRef.hostParameters.forPad (selectedPad)[(size_t) setting]);
        };
        bar->onDragEnd = [this] {
            processorRef.hostParameters.notifyHostOfChanges();
            padBarGesture.end();
        };
    }
}

MasterPanel::Settings KovaltoEditor::processorMasterSettings() const
{
    return { processorRef.masterVolume.load(), processorRef.masterTune.load(),
             processorRef.masterPan.load(), processorRef.limiterEnabled.load(), processorRef.multiOut.load() };
}

void KovaltoEditor::showProcessorMasterSettings()
{
    // Two records are kept: this one holds what the processor had when it was last shown, to
    // notice changes made elsewhere, and knownMasterSettings holds what the knobs read, to notice
    // changes made by the user. If a knob moved in steps of 0.01 and the processor held 0.123, the
    // knob would read 0.12, and comparing it with 0.12 finds no edit to store.
    shownProcessorMasterSettings = processorMasterSettings();
    masterPanel.showSettings (shownProcessorMasterSettings);

    // What the knobs show after snapping: a value the knobs cannot show stays in the processor
    // until the user moves that knob.
    knownMasterSettings = masterPanel.getSettings();
}

void KovaltoEditor::followProcessorMasterSettings()
{
    const auto now = processorMasterSettings();
    // Compared with what was last shown and not with the knobs, which may have rounded the value
    // and would then differ on each tick.
    if (now == shownProcessorMasterSettings)
        return;

    shownProcessorMasterSettings = now;

    // A knob the user is holding keeps what the user set.
    auto shown = masterPanel.getSettings();
    if (! masterPanel.masterVolumeSlider.isMouseButtonDown())
        shown.volume = now.volume;
    if (! masterPanel.masterTuneSlider.isMouseButtonDown())
        shown.tune = now.tune;
    if (! masterPanel.masterPanSlider.isMouseButtonDown())
        shown.pan = now.pan;
    shown.limiterEnabled = now.limiterEnabled;
    shown.multiOut = now.multiOut;

    masterPanel.showSettings (shown);
    // The timer stores the knobs' changes before it calls this, so taking the present readings as
    // known loses no edit.
    knownMasterSettings = masterPanel.getSettings();
}

void KovaltoEditor::storeChangedMasterSettings()
{
    // Each setting is compared on its own, so moving one knob does not write the others over
    // values the host is automating.
    const auto current = masterPanel.getSettings();
    const auto& parameters = processorRef.hostParameters;

    auto& shown = shownProcessorMasterSettings;

    // What is stored counts as shown: the panel follows only changes made elsewhere.
    if (current.volume != knownMasterSettings.volume)
    {
        parameters.masterVolume().setPlainValueNotifyingHost (current.volume);
        // Read back and not copied from the knob: the parameter may hold a slightly different
        // value, which followProcessorMasterSettings would take for a change from elsewhere.
        shown.volume = processorRef.masterVolume.load();
    }
    if (current.pan != knownMasterSettings.pan)
    {
        parameters.masterPan().setPlainValueNotifyingHost (current.pan);
        shown.pan = processorRef.masterPan.load();
    }
    if (current.tune != knownMasterSettings.tune)
    {
        parameters.masterTune().setPlainValueNotifyingHost (current.tune);
        shown.tune = processorRef.masterTune.load();
    }
    if (current.limiterEnabled != knownMasterSettings.limiterEnabled)
    {
        parameters.limiter().setPlainValueNotifyingHost (current.limiterEnabled ? 1.0f : 0.0f);
        shown.limiterEnabled = processorRef.limiterEnabled.load();
    }
    if (current.multiOut != knownMasterSettings.multiOut)
    {
        // Goes straight into the processor, with no parameter and so no host notification here.
        processorRef.multiOut.store (current.multiOut);
        shown.multiOut = current.multiOut;
    }

    knownMasterSettings = current;
}

void KovaltoEditor::repaintChangedTiles()
{
    // A tile draws its pad's hit flash, sample outline, missing mark and loading bar; presses,
    // drags, selection and kit changes repaint it where they happen. Repainting only the tiles
    // that changed (and the loading ones, whose bar moves) keeps an open window nearly free while
    // nothing plays. Every hit the audio thread counts lights the tile fully, fading over a few
    // ticks to a glow that stays while the pad sounds.
    constexpr double flashMs = 200.0;
    constexpr float ringingGlow = 0.3f;
    const auto now = juce::Time::getMillisecondCounter();

    for (int i = 0; i < padComponents.size(); ++i)
    {
        auto& tile = *padComponents[i];
        // Looked up by the tile's own pad index, since i counts only the tiles of the shown bank.
        const auto& pad = processorRef.pads[(size_t) tile.getPadIndex()];
        auto& shown = tileLooks[(size_t) i];
        const bool missing = pad.sampleMissing.load();
        const bool loading = loader.isLoading (tile.getPadIndex());
        auto sample = pad.getDisplaySample();

        // Relaxed order is enough: only the number is used, and nothing else is read on the
        // strength of it.
        const auto hits = pad.hitsPlayed.load (std::memory_order_relaxed);
        // On a new tile's first tick the count is only noted, so hits from before the tile existed
        // do not light it. Two hits between ticks make one flash.
        if (shown.hitsKnown && hits != shown.hits)
            shown.lastHitMs = now;
        const bool flashing = shown.hitsKnown && shown.lastHitMs != 0 && (double) (now - shown.lastHitMs) < flashMs;
        shown.hits = hits;
        shown.hitsKnown = true;

        // 50 ms after a hit the level is 1 - 50 / 200 = 0.75. On a pad still sounding, the glow of
        // 0.3 takes over from 140 ms on; on a silent one the level falls to zero at 200 ms.
        const float fade = flashing ? 1.0f - (float) ((double) (now - shown.lastHitMs) / flashMs) : 0.0f;
        const float flash = juce::jmax (fade, pad.isPlaying() ? ringingGlow : 0.0f);

        tile.isLoading = loading;
        tile.loadProgress = loader.progressOf (tile.getPadIndex());
        tile.flashLevel = flash;

        // Comparing loading with its last value also catches the tick on which a load ends, so the
        // bar is wiped from the tile.
        if (flash != shown.flash || missing != shown.missing || loading || loading != shown.loading
            || sample != shown.sample)
        {
            tile.repaint();
            shown.flash = flash;
            shown.missing = missing;
            shown.loading = loading;
            shown.sample = std::move (sample);
        }
    }
}

void KovaltoEditor::checkMidiLearn()
{
    if (! padSettingsStrip.isLearning())
        return;

    const auto last = processorRef.lastNoteOn.read();
    // The sequence is compared and not the note, so playing the same note again is still noticed.
    if (last.sequence != learnStartSequence)
    {
        editRecorder.touched();
        padSettingsStrip.noteLearned (last.note);
    }
}

void KovaltoEditor::showKitIdentity()
{
    // Runs on every seventh tick (30 / 4 in whole numbers), a little over four times a second.
    // Setting the counter to 0 makes it run on the next call, as 0 counts down to -1.
    if (--ticksToKitIdentity > 0)
        return;
    ticksToKitIdentity = refreshRateHz / 4;

    const auto identity = processorRef.getKitIdentity();
    kitNameLabel.setText (identity.name + (identity.edited ? " (edited)" : ""), juce::dontSendNotification);
    kitNameLabel.setTooltip (identity.file == juce::File() ? identity.name + ", not saved to a file yet"
                                                           : identity.file.getFullPathName()
                                                                 + (identity.edited ? "\nChanged since it was loaded or saved" : ""));
}

void KovaltoEditor::showCutHits()
{
    const auto cut = processorRef.streamUnderruns();
    if (cut == cutHitsShown)
        return;

    cutHitsShown = cut;
    cutHitsLabel.setText (juce::String (cut) + (cut == 1 ? " HIT CUT SHORT" : " HITS CUT SHORT"), juce::dontSendNotification);
    // The header is laid out again only when the label appears or goes, not each time the count
    // rises.
    if (cutHitsLabel.isVisible() != (cut > 0))
    {
        cutHitsLabel.setVisible (cut > 0);
        resized(); // it takes its place in the header
    }
}

void KovaltoEditor::showMissingSamples()
{
    int missing = 0;
    // Counts the pads of every bank, so a missing sample on a bank out of sight is reported too.
    for (int i = 0; i < processorRef.getNumPads(); ++i)
        if (processorRef.pads[(size_t) i].sampleMissing.load())
            ++missing;

    if (missing == missingSamplesShown)
        return;

    missingSamplesShown = missing;
    missingSamplesLabel.setText (missing == 0 ? juce::String()
                                              : juce::String (missing) + (missing == 1 ? " SAMPLE MISSING" : " SAMPLES MISSING"),
                                 juce::dontSendNotification);
    missingSamplesLabel.setTooltip (missing == 0 ? juce::String() : "Pads marked with ! could not find their sample files");
}

void KovaltoEditor::timerCallback()
{
    // Reads and clears the flag in one step: a change announced while this one is being shown sets
    // it again and is picked up on the next tick.
    if (kitChangedPending.exchange (false))
    {
        showKitChangedElsewhere();
        // Shows the new kit's name on this tick and does not wait for the countdown.
        ticksToKitIdentity = 0;
    }

    if (kitLoading)
    {
        kitLoadFraction = (double) loader.progressOf (BackgroundLoader::wholeKit);
        kitLoadBar.setVisible (true);
        kitLoadBar.toFront (false);
        kitNameLabel.setVisible (false);
    }

    showFinishedLoads();
    checkMidiLearn();
    showMissingSamples();
    showCutHits();
    showKitIdentity();
    audioOutputNotice.update();
    repaintChangedTiles();
    // The answer does not say whose overview arrived, so all the shown tiles and the large
    // waveform are drawn again.
    if (waveformOverviews.takeArrivals())
    {
        for (auto* tile : padComponents)
            tile->repaint();
        sampleEditorPanel.waveformDisplay.repaint();
    }
    // The effect controls have no listeners, so this call is what carries them to the pad. It
    // stands before look() so that a turned knob is in the kit the recorder compares.
    fxPanel.applyToPad();

    if (selectedPad >= 0 && selectedPad < processorRef.getNumPads())
    {
        fxPanel.gainReductionDb = processorRef.pads[(size_t) selectedPad].compressorGainReduction.load();
        // Only the meter strip moves with the gain reduction, so the knobs beside it are not
        // redrawn on each tick.
        fxPanel.repaint (fxPanel.meterBounds);
    }

    // Stored before following: the other way round, following would take a knob's unsaved change
    // for known and it would not be stored.
    storeChangedMasterSettings();
    followProcessorMasterSettings();
    sampleEditorPanel.followPad();
    padSettingsStrip.followPad();
    // Comes after the controls have been written and the panels have followed the pad, so one
    // snapshot holds the whole edit. The buttons are updated next, as this may have added a step.
    editRecorder.look (editGestureGoingOn());
    showHistoryButtons();

    // Settings a control wrote into a pad itself reach the host here.
    processorRef.hostParameters.notifyHostOfChanges();

    masterPanel.levelMeter.applyLevels (processorRef.levelLeft.load(), processorRef.levelRight.load());
    masterPanel.levelMeter.repaint();
}
