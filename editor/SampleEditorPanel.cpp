/*
 * Links eight knobs to one pad in both directions through a table that pairs each slider with its
 * caption, range, pad field and host setting. setPad and refreshFromPad load the pad into the
 * knobs, the slider callbacks write moves back, and followPad picks up changes made elsewhere.
 * shownValues joins the two directions: it holds the pad value each knob last stood for, so
 * followPad can tell a new value from one already shown.
 */
#include "SampleEditorPanel.h"

#include "KovaltoLookAndFeel.h"
#include "Palette.h"

#include "pad/DrumPad.h"

// The order of the table is also the layout: resized puts entries 0 to 3 in the upper row and 4 to
// 7 in the lower. shownValues takes its size from knobs, so knobs must stay declared before it.
SampleEditorPanel::SampleEditorPanel()
    : knobs {
          { attackSlider,  attackLabel,  "Attack",  PadSettingRanges::attack,    &DrumPad::attack,          HostParameters::attack },
          { decaySlider,   decayLabel,   "Decay",   PadSettingRanges::decay,     &DrumPad::decay,           HostParameters::decay },
          { sustainSlider, sustainLabel, "Sustain", PadSettingRanges::sustain,   &DrumPad::sustain,         HostParameters::sustain },
          { releaseSlider, releaseLabel, "Release", PadSettingRanges::release,   &DrumPad::release,         HostParameters::release },
          { pitchSlider,   pitchLabel,   "Pitch",   PadSettingRanges::pitch,     &DrumPad::pitch,           HostParameters::pitch },
          { panSlider,     panLabel,     "Pan",     PadSettingRanges::pan,       &DrumPad::pan,             HostParameters::pan },
          { cutoffSlider,  cutoffLabel,  "Cutoff",  PadSettingRanges::filterCutoff,    &DrumPad::filterCutoff,    HostParameters::cutoff },
          { resoSlider,    resoLabel,    "Reso",    PadSettingRanges::filterResonance, &DrumPad::filterResonance, HostParameters::resonance } },
      shownValues (knobs.size(), 0.0f)
{
    titleLabel.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (titleLabel);

    padNameLabel.setColour (juce::Label::textColourId, Palette::accentGreen);
    addAndMakeVisible (padNameLabel);

    waveformDisplay.showEnvelope = true;
    waveformDisplay.repaint();
    addAndMakeVisible (waveformDisplay);

    for (const auto& knob : knobs)
        setupKnob (knob);

    for (auto* slider : { &cutoffSlider, &resoSlider })
        slider->getProperties().set (KovaltoLookAndFeel::knobTypeProperty, "dark");
}

SampleEditorPanel::~SampleEditorPanel()
{
    for (const auto& knob : knobs)
        knob.slider.removeListener (this);
}

void SampleEditorPanel::setupKnob (const Knob& knob)
{
    RotaryKnob::configure (knob.slider, knob.label, knob.caption, knob.range);
    knob.slider.addListener (this);
    addAndMakeVisible (knob.slider);
    addAndMakeVisible (knob.label);
}

//==============================================================================
void SampleEditorPanel::setPad (DrumPad* pad, const HostParameters::PadParameters* parameters)
{
    currentPad = pad;
    // Parameters are dropped along with the pad, so parameterFor gives null while no pad is shown.
    currentParameters = pad != nullptr ? parameters : nullptr;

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
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Keeps the pad's own value, not the slider's clamped one. With a knob ending at 1.0 and a
        // pad at 1.5, the knob shows 1.0 but 1.5 is remembered, so followPad sees no change.
        shownValues[i] = (pad.*knobs[i].field).load();
        knobs[i].slider.setValue ((double) shownValues[i], juce::dontSendNotification);
    }

    // The time scale of the envelope and its marks: the rate the sample's frames are at.
    auto sample = pad.getDisplaySample();
    // Worked out before the next line moves the sample pointer away.
    const double rate = sample != nullptr && sample->sampleRate > 0.0 ? sample->sampleRate : 44100.0;
    waveformDisplay.setBuffer (std::move (sample), rate);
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

void SampleEditorPanel::followPad()
{
    if (currentPad == nullptr)
        return;

    bool moved = false;

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const float value = (currentPad->*knobs[i].field).load();

        // An exact comparison is enough, as both sides are copies of the same field. A held knob
        // keeps its old shown value: if 0.2 is shown and the pad goes to 0.5 during the hold, a
        // call after release still finds the difference, unless the user's own move updated it.
        if (value != shownValues[i] && ! knobs[i].slider.isMouseButtonDown())
        {
            shownValues[i] = value;
            knobs[i].slider.setValue ((double) value, juce::dontSendNotification);
            moved = true;
        }
    }

    if (moved)
        copyEnvelopeToDisplay (*currentPad);
}

// Null means the pad has no host parameters; the callers then write the field directly or begin no
// gesture.
SettingParameter* SampleEditorPanel::parameterFor (const Knob& knob) const
{
    return currentParameters != nullptr ? (*currentParameters)[(size_t) knob.setting] : nullptr;
}

// The panel's own setValue calls send no notification, so loading a pad or following automation
// does not come back here as a write.
void SampleEditorPanel::sliderValueChanged (juce::Slider* slider)
{
    if (currentPad == nullptr)
        return;

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& knob = knobs[i];
        if (&knob.slider != slider)
            continue;

        if (auto* parameter = parameterFor (knob))
            parameter->setPlainValueNotifyingHost ((float) slider->getValue());
        else
            (currentPad->*knob.field).store ((float) slider->getValue());

        // Read back from the pad instead of the slider, so followPad compares with what the field
        // holds and does not take this move for an outside change.
        shownValues[i] = (currentPad->*knob.field).load();
    }

    copyEnvelopeToDisplay (*currentPad);
}

void SampleEditorPanel::sliderDragStarted (juce::Slider* slider)
{
    for (const auto& knob : knobs)
        if (&knob.slider == slider && currentPad != nullptr)
            gesture.begin (parameterFor (knob));
}

void SampleEditorPanel::sliderDragEnded (juce::Slider*)
{
    // Needs no check of the slider or pad, since end does nothing when no gesture is open.
    gesture.end();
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

    // The lower limits keep text readable on a small panel: at height 140, s is 0.5 and the title
    // would be 9, so it stays at 13.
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
    // Two rows, two captions and the gap between share what is left. At height 280 the waveform
    // takes 82 of 230, leaving 140 after the gap: (140 - 38 - 8) / 2 = 47 for a knob, plus 19 for
    // its caption, makes 66.
    const int rowH = juce::jmax (30, (area.getHeight() - 2 * labelH - gap) / 2) + labelH;
    const int colW = area.getWidth() / 4;

    // The row is passed by value, so cutting cells from it leaves area untouched.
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
    // The lower row takes the remainder, so it absorbs rounding and is the first to shrink when
    // the minimum heights do not fit.
    layRow (area, 4);
}
