#include "KovaltoEditor.h"

#include "Palette.h"
#include "engine/KovaltoProcessor.h"
#include "pad/AudioFileTypes.h"

namespace
{
    constexpr float designHeight = 600.0f;
    constexpr int refreshRateHz = 30;

    int headerHeightFor (float s) { return juce::jmax (28, (int) (s * 36.0f)); }
    int bottomHeightFor (float s) { return juce::jmax (50, (int) (s * 65.0f)); }
}

juce::String KovaltoEditor::sampleChooserPattern()
{
    // The loaders take "KICK.WAV", but the choosers match patterns case-sensitively on Linux.
    juce::StringArray patterns;
    for (const auto& extension : audioFileExtensions())
        patterns.add ("*" + extension);
    for (const auto& extension : audioFileExtensions())
        patterns.add ("*" + extension.toUpperCase());
    return patterns.joinIntoString (";");
}

KovaltoEditor::KovaltoEditor (KovaltoProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), processorRef (processorToEdit)
{
    setLookAndFeel (&editorLookAndFeel);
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
              launchChooser ("Load Kit", "*.drumkit",
                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             &KovaltoEditor::loadKitChosen);
          } },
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
        addAndMakeVisible (*button);
        button->onClick = action;
    }

    addAndMakeVisible (sampleEditorPanel);
    addAndMakeVisible (fxPanel);
    addAndMakeVisible (masterPanel);

    showProcessorMasterSettings();
    rebuildPadGrid();
    selectPad (0);

    // A restore or kit load may come from a host thread; the timer picks it up on this one.
    {
        const juce::ScopedLock lock (processorRef.kitChangedLock);
        processorRef.onKitChanged = [this] { kitChangedPending = true; };
    }

    sizeConstrainer.setMinimumSize (800, 500);
    sizeConstrainer.setMaximumSize (1920, 1080);
    setConstrainer (&sizeConstrainer);
    setSize (960, 600);
    setResizable (true, true);

    startTimerHz (refreshRateHz);
}

KovaltoEditor::~KovaltoEditor()
{
    stopTimer();

    {
        const juce::ScopedLock lock (processorRef.kitChangedLock);
        processorRef.onKitChanged = nullptr;
    }

    // Another instance's window may have made its own look-and-feel the default since.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &editorLookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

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

    const int yb = h - bottomHeightFor (s) - 4;
    g.setColour (Palette::accentBlue.withAlpha (0.4f));
    g.drawVerticalLine ((int) ((float) w * 0.52f) - 2, 30.0f, (float) yb);
    g.drawHorizontalLine (yb - 1, 0.0f, (float) w);

    return image;
}

void KovaltoEditor::resized()
{
    const int w = getWidth();
    const float s = (float) getHeight() / designHeight;

    auto area = getLocalBounds();
    auto hdr = area.removeFromTop (headerHeightFor (s)).reduced (8, 4);

    titleLabel.setFont (editorLookAndFeel.getBoldFont (juce::jmax (s * 26.0f, 18.0f)));
    titleLabel.setBounds (hdr.removeFromLeft ((int) (s * 180.0f)));
    versionLabel.setFont (juce::Font (juce::jmax (s * 13.0f, 10.0f)));
    versionLabel.setBounds (hdr.removeFromRight ((int) (s * 50.0f)));

    const int bw = juce::jmax (60, (int) (s * 90.0f));
    const int bs = (int) ((float) bw * 0.8f);
    loadFolderButton.setBounds (hdr.removeFromRight (bw).reduced (2));
    loadKitButton.setBounds (hdr.removeFromRight (bs).reduced (2));
    saveKitButton.setBounds (hdr.removeFromRight (bs).reduced (2));
    loadSampleButton.setBounds (hdr.removeFromRight (bw).reduced (2));

    masterPanel.setBounds (area.removeFromBottom (bottomHeightFor (s)).reduced (4, 2));

    auto grid = area.removeFromLeft ((int) ((float) w * 0.52f)).reduced (6);
    subtitleLabel.setFont (juce::Font (juce::jmax (s * 14.0f, 11.0f), juce::Font::bold));
    subtitleLabel.setBounds (grid.removeFromTop ((int) (s * 20.0f)));

    if (! padComponents.isEmpty())
    {
        // Always four columns; the pixels the divisions leave over stay empty.
        const int n = padComponents.size();
        const int cellW = grid.getWidth() / 4;
        const int cellH = grid.getHeight() / ((n + 3) / 4);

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
    padComponents.clear();
    tileLooks.clear();

    for (int i = 0; i < processorRef.getNumPads(); ++i)
    {
        auto* tile = new PadComponent (processorRef.pads[(size_t) i],
                                       [this] (int padIndex, const juce::File& file) { padFileDropped (padIndex, file); },
                                       i);
        tile->onSelect = [this] (int padIndex) { selectPad (padIndex); };
        addAndMakeVisible (tile);
        padComponents.add (tile);
    }

    tileLooks.resize ((size_t) padComponents.size());

    resized();
}

void KovaltoEditor::selectPad (int index)
{
    selectedPad = index;

    for (int i = 0; i < padComponents.size(); ++i)
    {
        padComponents[i]->isSelected = (i == index);
        padComponents[i]->repaint();
    }

    if (index >= 0 && index < processorRef.getNumPads())
    {
        auto* pad = &processorRef.pads[(size_t) index];
        sampleEditorPanel.setPad (pad);
        fxPanel.setPad (pad);
    }
}

void KovaltoEditor::padFileDropped (int padIndex, const juce::File& file)
{
    processorRef.loadSampleIntoPad (padIndex, file);

    if (padIndex == selectedPad)
        sampleEditorPanel.refreshFromPad();
}

//==============================================================================
void KovaltoEditor::launchChooser (const juce::String& title, const juce::String& pattern, int chooserFlags, Completion completion)
{
    // Replacing the chooser drops the previous one with its callback.
    fileChooser = std::make_unique<juce::FileChooser> (title, juce::File(), pattern, true, false, nullptr);
    fileChooser->launchAsync (chooserFlags, [this, completion] (const juce::FileChooser& chooser) {
        (this->*completion) (chooser.getResult());
    });
}

void KovaltoEditor::loadSampleChosen (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    processorRef.loadSampleIntoPad (selectedPad, file);
    sampleEditorPanel.refreshFromPad();
}

void KovaltoEditor::saveKitChosen (const juce::File& file)
{
    if (file == juce::File())
        return;

    processorRef.saveKit (file.hasFileExtension (".drumkit") ? file : file.withFileExtension ("drumkit"));
}

void KovaltoEditor::loadKitChosen (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    processorRef.loadKit (file);
    rebuildPadGrid();
    selectPad (0);
}

void KovaltoEditor::loadFolderChosen (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    processorRef.loadKitFromFolder (folder);
    rebuildPadGrid();
    selectPad (0);
}

//==============================================================================
void KovaltoEditor::showKitChangedElsewhere()
{
    if (padComponents.size() != processorRef.getNumPads())
        rebuildPadGrid();

    const bool selectionStillActive = selectedPad >= 0 && selectedPad < processorRef.getNumPads();
    selectPad (selectionStillActive ? selectedPad : 0);
    showProcessorMasterSettings();
}

void KovaltoEditor::showProcessorMasterSettings()
{
    masterPanel.showSettings ({ processorRef.masterVolume.load(), processorRef.masterTune.load(),
                                processorRef.masterPan.load(), processorRef.limiterEnabled.load() });

    // What the knobs show after snapping: a value the knobs cannot show stays in the processor
    // until the user moves that knob.
    knownMasterSettings = masterPanel.getSettings();
}

void KovaltoEditor::storeChangedMasterSettings()
{
    const auto current = masterPanel.getSettings();

    if (current.volume != knownMasterSettings.volume)
        processorRef.masterVolume.store (current.volume);
    if (current.pan != knownMasterSettings.pan)
        processorRef.masterPan.store (current.pan);
    if (current.tune != knownMasterSettings.tune)
        processorRef.masterTune.store (current.tune);
    if (current.limiterEnabled != knownMasterSettings.limiterEnabled)
        processorRef.limiterEnabled.store (current.limiterEnabled);

    knownMasterSettings = current;
}

void KovaltoEditor::repaintChangedTiles()
{
    // A tile draws its pad's playing flash and sample outline; presses, drags, selection and kit
    // changes repaint it where they happen. Repainting only the tiles that changed keeps an open
    // window nearly free while nothing plays.
    for (int i = 0; i < padComponents.size(); ++i)
    {
        const auto& pad = processorRef.pads[(size_t) i];
        auto& shown = tileLooks[(size_t) i];
        const bool playing = pad.playing.load();
        auto sample = pad.getDisplaySample();

        if (playing != shown.playing || sample != shown.sample)
        {
            padComponents[i]->repaint();
            shown.playing = playing;
            shown.sample = std::move (sample);
        }
    }
}

void KovaltoEditor::timerCallback()
{
    if (kitChangedPending.exchange (false))
        showKitChangedElsewhere();

    repaintChangedTiles();
    fxPanel.applyToPad();

    if (selectedPad >= 0 && selectedPad < processorRef.getNumPads())
    {
        fxPanel.gainReductionDb = processorRef.pads[(size_t) selectedPad].compressorGainReduction.load();
        fxPanel.repaint (fxPanel.meterBounds);
    }

    storeChangedMasterSettings();

    masterPanel.levelMeter.applyLevels (processorRef.levelLeft.load(), processorRef.levelRight.load());
    masterPanel.levelMeter.repaint();
}
