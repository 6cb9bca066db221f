#include "SampleEditorPanel.h"

#include "KovaltoLookAndFeel.h"
#include "Palette.h"
#include "RotaryKnob.h"

#include "pad/DrumPad.h"

namespace
{
    // The waveform's envelope overlay only needs a time scale; the file's own rate doesn't matter.
    constexpr double displayRate = 44100.0;
}

SampleEditorPanel::SampleEditorPanel()
    : knobs {
          { attackSlider,  attackLabel,  "Attack",  0.0,   1.0,     0.001, 0.001, &DrumPad::attack },
          { decaySlider,   decayLabel,   "Decay",   0.0,   2.0,     0.1,   0.01,  &DrumPad::decay },
          { sustainSlider, sustainLabel, "Sustain", 0.0,   1.0,     1.0,   0.01,  &DrumPad::sustain },
          { releaseSlider, releaseLabel, "Release", 0.0,   2.0,     0.05,  0.01,  &DrumPad::release },
          { pitchSlider,   pitchLabel,   "Pitch",   -24.0, 24.0,    0.0,   0.1,   &DrumPad::pitch },
          { panSlider,     panLabel,     "Pan",     -1.0,  1.0,     0.0,   0.01,  &DrumPad::pan },
          { cutoffSlider,  cutoffLabel,  "Cutoff",  20.0,  20000.0, 20000.0, 1.0, &DrumPad::filterCutoff },
          { resoSlider,    resoLabel,    "Reso",    0.1,   10.0,    0.707, 0.01,  &DrumPad::filterResonance } }
{
    titleLabel.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (titleLabel);

    padNameLabel.setColour (juce::Label::textColourId, Palette::accentGreen);
    addAndMakeVisible (padNameLabel);

    waveformDisplay.showEnvelope = true;
    waveformDisplay.repaint();
    addAndMakeVisible (waveformDisplay);

    for (const auto& knob : knobs)
        setupKnob (knob.slider, knob.label, knob.caption, knob.minimum, knob.maximum, knob.defaultValue, knob.step);

    cutoffSlider.setSkewFactorFromMidPoint (1000.0);

    for (auto* slider : { &cutoffSlider, &resoSlider })
        slider->getProperties().set (KovaltoLookAndFeel::knobTypeProperty, "dark");
}

SampleEditorPanel::~SampleEditorPanel()
{
    for (const auto& knob : knobs)
        knob.slider.removeListener (this);
}

void SampleEditorPanel::setupKnob (juce::Slider& slider, juce::Label& label, const juce::String& caption,
                                   double minimum, double maximum, double defaultValue, double step)
{
    RotaryKnob::configure (slider, label, caption, minimum, maximum, defaultValue, step);
    slider.addListener (this);
    addAndMakeVisible (slider);
    addAndMakeVisible (label);
}

//==============================================================================
void SampleEditorPanel::setPad (DrumPad* pad)
{
    currentPad = pad;

    if (currentPad != nullptr)
        loadPadIntoControls (*currentPad);
}

void SampleEditorPanel::refreshFromPad()
{
    if (currentPad != nullptr)
        loadPadIntoControls (*currentPad);
}

void SampleEditorPanel::loadPadIntoControls (const DrumPad& pad)
{
    const auto label = pad.getLabel();
    padNameLabel.setText (label.name, juce::dontSendNotification);

    // A value outside a knob's range shows clamped; the pad keeps its own until the knob moves.
    for (const auto& knob : knobs)
        knob.slider.setValue ((double) (pad.*knob.field).load(), juce::dontSendNotification);

    waveformDisplay.setBuffer (pad.getDisplaySample(), displayRate);
    waveformDisplay.waveColour = label.colour;
    copyEnvelopeToDisplay (pad);
    repaint();
}

void SampleEditorPanel::copyEnvelopeToDisplay (const DrumPad& pad)
{
    waveformDisplay.envAttack = pad.attack.load();
    waveformDisplay.envDecay = pad.decay.load();
    waveformDisplay.envSustain = pad.sustain.load();
    waveformDisplay.envRelease = pad.release.load();
    waveformDisplay.repaint();
}

void SampleEditorPanel::sliderValueChanged (juce::Slider* slider)
{
    if (currentPad == nullptr)
        return;

    for (const auto& knob : knobs)
        if (&knob.slider == slider)
            (currentPad->*knob.field).store ((float) slider->getValue());

    copyEnvelopeToDisplay (*currentPad);
}

//==============================================================================
void SampleEditorPanel::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (b, 6.0f);
    g.setColour (Palette::accentBlue.withAlpha (0.5f));
    g.drawRoundedRectangle (b, 6.0f, 1.0f);
}

void SampleEditorPanel::resized()
{
    auto area = getLocalBounds().reduced (8);
    const float s = (float) getHeight() / designHeight;

    const float titleSize = juce::jmax (s * 18.0f, 13.0f);
    const float labelSize = juce::jmax (s * 13.0f, 10.0f);
    const int labelH = (int) (labelSize + 6.0f);
    const int titleRowH = (int) (titleSize + 8.0f);
    const int gap = juce::jmax (4, (int) (s * 8.0f));

    titleLabel.setFont (juce::Font (titleSize, juce::Font::bold));
    padNameLabel.setFont (juce::Font (titleSize, juce::Font::bold));

    auto titleRow = area.removeFromTop (titleRowH);
    titleLabel.setBounds (titleRow.removeFromLeft ((int) (s * 120.0f)));
    padNameLabel.setBounds (titleRow);

    area.removeFromTop (gap);
    waveformDisplay.setBounds (area.removeFromTop (juce::jmax (50, (int) ((float) area.getHeight() * 0.36f))));

    area.removeFromTop (gap);
    const int rowH = juce::jmax (30, (area.getHeight() - 2 * labelH - gap) / 2) + labelH;
    const int colW = area.getWidth() / 4;

    const auto layRow = [&] (juce::Rectangle<int> row, size_t firstKnob)
    {
        for (size_t i = firstKnob; i < firstKnob + 4; ++i)
        {
            auto cell = row.removeFromLeft (colW);
            knobs[i].label.setFont (juce::Font (labelSize, juce::Font::plain));
            knobs[i].label.setBounds (cell.removeFromBottom (labelH));
            knobs[i].slider.setBounds (cell);
        }
    };

    layRow (area.removeFromTop (rowH), 0);
    area.removeFromTop (gap);
    layRow (area, 4);
}
