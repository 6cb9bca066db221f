/*
 * Keeps a set of knobs and switches in step with one DrumPad through tables that pair each control
 * with a pad field. Refreshing copies the pad into the controls and records what they then show;
 * applying writes back only the controls that differ from that record. Layout and painting both
 * derive their sizes from the panel's height through Scale, and the gain reduction meter is drawn
 * over the child components in a strip that resized() sets aside.
 */
#include "FxPanel.h"

#include "Palette.h"
#include "RotaryKnob.h"

#include <cmath>

namespace
{
    // The height at which Scale's factor is 1 and its pixel sizes apply as written.
    constexpr float designHeight = 220.0f;
    constexpr float fullScaleReductionDb = 30.0f;
}

// Sizes follow the height, with floors that keep text and switches usable in a small panel. At 110
// px the factor is 0.5: the title font would be 6.5 but stays at 10, and the switch would be 18 by
// 10 but stays at 28 by 16.
FxPanel::Scale::Scale (int height)
    : s ((float) height / designHeight)
{
    headerHeight = (int) (s * 22.0f);
    titleFontHeight = juce::jmax (s * 13.0f, 10.0f);
    captionFontHeight = juce::jmax (s * 12.0f, 9.0f);
    captionRowHeight = (int) (captionFontHeight + 6.0f);
    switchWidth = juce::jmax ((int) (s * 36.0f), 28);
    switchHeight = juce::jmax ((int) (s * 20.0f), 16);
    // The row must hold the switch as well as the text: at 220 px the text needs 17 and the switch
    // 24, so 24 wins.
    titleRowHeight = juce::jmax ((int) (titleFontHeight + 4.0f), switchHeight + 4);
    meterWidth = juce::jmax ((int) (s * 14.0f), 10);
}

// The last entry of each binding is the known value, a placeholder until refreshFromPad() fills
// it. The threshold slider starts at -12 against a placeholder of 0, so applying before a refresh
// would write -12 into the pad; setPad() prevents this by refreshing at once.
FxPanel::FxPanel()
    : knobBindings { { { &thresholdSlider, &DrumPad::compressorThreshold, 0.0f },
                       { &ratioSlider, &DrumPad::compressorRatio, 0.0f },
                       { &eqLowSlider, &DrumPad::eqLowGain, 0.0f },
                       { &eqMidSlider, &DrumPad::eqMidGain, 0.0f },
                       { &eqHighSlider, &DrumPad::eqHighGain, 0.0f },
                       { &driveSlider, &DrumPad::distortionDrive, 0.0f },
                       { &mixSlider, &DrumPad::distortionMix, 0.0f },
                       { &reverbSizeSlider, &DrumPad::reverbSize, 0.0f },
                       { &reverbDecaySlider, &DrumPad::reverbDecay, 0.0f } } },
      switchBindings { { { &compressorToggle, &DrumPad::compressorEnabled, false },
                         { &eqToggle, &DrumPad::eqEnabled, false },
                         { &distortionToggle, &DrumPad::distortionEnabled, false },
                         { &reverbToggle, &DrumPad::reverbEnabled, false } } }
{
    setupTitle (compressorTitle, "COMPRESSOR");
    setupTitle (eqTitle, "EQ");
    setupTitle (distortionTitle, "DISTORTION");
    setupTitle (reverbTitle, "REVERB");

    setupKnob (thresholdSlider, thresholdLabel, "Threshold", -60.0, 0.0, -12.0, 0.5);
    setupKnob (ratioSlider, ratioLabel, "Ratio", 1.0, 20.0, 4.0, 0.1);
    setupKnob (eqLowSlider, eqLowLabel, "Lo", -12.0, 12.0, 0.0, 0.1);
    setupKnob (eqMidSlider, eqMidLabel, "Mid", -12.0, 12.0, 0.0, 0.1);
    setupKnob (eqHighSlider, eqHighLabel, "Hi", -12.0, 12.0, 0.0, 0.1);
    setupKnob (driveSlider, driveLabel, "Drive", 0.0, 1.0, 0.0, 0.01);
    setupKnob (mixSlider, mixLabel, "Mix", 0.0, 1.0, 0.0, 0.01);
    setupKnob (reverbSizeSlider, reverbSizeLabel, "Size", 0.0, 1.0, 0.3, 0.01);
    setupKnob (reverbDecaySlider, reverbDecayLabel, "Decay", 0.0, 1.0, 0.5, 0.01);

    for (auto* toggle : { &compressorToggle, &eqToggle, &distortionToggle, &reverbToggle })
        setupSwitch (*toggle);
}

void FxPanel::setupTitle (juce::Label& title, const juce::String& text)
{
    title.setText (text, juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, Palette::accentGreen);
    title.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (title);
}

void FxPanel::setupKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                         double minimum, double maximum, double defaultValue, double step)
{
    RotaryKnob::configure (slider, caption, text, minimum, maximum, defaultValue, step);
    slider.getProperties().set ("knobType", "dark");
    addAndMakeVisible (slider);
    addAndMakeVisible (caption);
}

void FxPanel::setupSwitch (juce::ToggleButton& toggle)
{
    toggle.setToggleState (false, juce::dontSendNotification);
    toggle.setButtonText ({});
    addAndMakeVisible (toggle);
}

//==============================================================================
void FxPanel::setPad (DrumPad* pad)
{
    // The pad is used through this pointer by later refreshes and applies, so it must stay alive
    // until another pad or null is set. With null the controls keep showing the previous values,
    // but nothing is written.
    currentPad = pad;

    if (currentPad != nullptr)
        refreshFromPad();
}

void FxPanel::refreshFromPad()
{
    if (currentPad == nullptr)
        return;

    // The slider snaps and clamps, so remember what it shows: an out-of-range pad value is kept
    // until its knob is moved.
    for (auto& binding : knobBindings)
    {
        binding.slider->setValue ((double) (currentPad->*binding.field).load(), juce::dontSendNotification);
        // For example, a pad ratio of 25 shows as 20 on a knob that ends at 20. Recording 20 makes
        // applyToPad() see no change, so the pad keeps 25.
        binding.knownValue = (float) binding.slider->getValue();
    }

    for (auto& binding : switchBindings)
    {
        binding.knownValue = (currentPad->*binding.field).load();
        binding.toggle->setToggleState (binding.knownValue, juce::dontSendNotification);
    }
    dimTitlesOfEffectsThatAreOff();
}

// Reads the switches, not the pad, so it has to run after they have been set.
void FxPanel::dimTitlesOfEffectsThatAreOff()
{
    const std::pair<juce::Label*, juce::ToggleButton*> sections[] {
        { &compressorTitle, &compressorToggle }, { &eqTitle, &eqToggle },
        { &distortionTitle, &distortionToggle }, { &reverbTitle, &reverbToggle },
    };
    for (auto [title, toggle] : sections)
        title->setColour (juce::Label::textColourId, toggle->getToggleState() ? Palette::accentGreen : Palette::textOff);
}

// Writes only what the user has changed since the last refresh or apply. A field changed elsewhere
// in the meantime is thus not overwritten by a control still showing the old value.
void FxPanel::applyToPad()
{
    if (currentPad == nullptr)
        return;

    for (auto& binding : knobBindings)
    {
        const auto value = (float) binding.slider->getValue();
        // An exact float comparison is enough here, since both sides come from the same slider
        // through the same cast; an untouched knob compares equal.
        if (value != binding.knownValue)
        {
            (currentPad->*binding.field).store (value);
            binding.knownValue = value;
        }
    }

    for (auto& binding : switchBindings)
    {
        const bool on = binding.toggle->getToggleState();
        if (on != binding.knownValue)
        {
            (currentPad->*binding.field).store (on);
            binding.knownValue = on;
        }
    }
    // Runs on each apply, so a title follows its switch even if no knob was moved.
    dimTitlesOfEffectsThatAreOff();
}

//==============================================================================
void FxPanel::resized()
{
    const Scale scale (getHeight());
    const juce::Font titleFont (scale.titleFontHeight, juce::Font::bold);

    for (auto* title : { &compressorTitle, &eqTitle, &distortionTitle, &reverbTitle })
        title->setFont (titleFont);

    auto area = getLocalBounds().reduced (8);
    area.removeFromTop (scale.headerHeight + 4);

    // Both halves are measured before anything is cut off. A 600 by 220 panel leaves 584 by 178
    // here, so the cells are 292 by 89, or 284 by 85 after the inset. An odd pixel goes to the
    // right column or the bottom row.
    const int halfW = area.getWidth() / 2;
    const int halfH = area.getHeight() / 2;
    const auto inset = [] (juce::Rectangle<int> cell) { return cell.reduced (4, 2); };

    auto top = area.removeFromTop (halfH);
    auto compressorCell = inset (top.removeFromLeft (halfW));
    const auto eqCell = inset (top);
    const auto distortionCell = inset (area.removeFromLeft (halfW));
    const auto reverbCell = inset (area);

    // Taken out before the section is laid out, so the knobs share what remains and never lie
    // under the meter: of 284 px, 14 go to the meter and 270 to the two knobs.
    meterBounds = compressorCell.removeFromRight (scale.meterWidth);

    layoutSection (compressorCell, compressorTitle, compressorToggle,
                   { &thresholdSlider, &ratioSlider }, { &thresholdLabel, &ratioLabel }, scale);
    layoutSection (eqCell, eqTitle, eqToggle,
                   { &eqLowSlider, &eqMidSlider, &eqHighSlider }, { &eqLowLabel, &eqMidLabel, &eqHighLabel }, scale);
    layoutSection (distortionCell, distortionTitle, distortionToggle,
                   { &driveSlider, &mixSlider }, { &driveLabel, &mixLabel }, scale);
    layoutSection (reverbCell, reverbTitle, reverbToggle,
                   { &reverbSizeSlider, &reverbDecaySlider }, { &reverbSizeLabel, &reverbDecayLabel }, scale);
}

// Knobs and captions are paired by position, so both lists need the same length and order. The
// knob list must not be empty, because its size divides the width.
void FxPanel::layoutSection (juce::Rectangle<int> cell, juce::Label& title, juce::ToggleButton& toggle,
                             std::initializer_list<juce::Slider*> knobs, std::initializer_list<juce::Label*> captions,
                             const Scale& scale)
{
    auto row = cell.removeFromTop (scale.titleRowHeight).reduced (2, 0);

    // The switch keeps its full size even when the row is narrower than its slot.
    const auto slot = row.removeFromLeft (scale.switchWidth + 4);
    toggle.setBounds (slot.getX() + (slot.getWidth() - scale.switchWidth) / 2,
                      slot.getY() + (slot.getHeight() - scale.switchHeight) / 2,
                      scale.switchWidth, scale.switchHeight);
    title.setBounds (row);

    // Whole pixels only: three knobs in 284 px get 94 each, and the 2 px left over stay free at
    // the right.
    const int columnWidth = cell.getWidth() / (int) knobs.size();
    const juce::Font captionFont (scale.captionFontHeight);
    auto caption = captions.begin();

    for (auto* knob : knobs)
    {
        auto column = cell.removeFromLeft (columnWidth);
        (*caption)->setFont (captionFont);
        (*caption)->setBounds (column.removeFromBottom (scale.captionRowHeight));
        // The caption has already been cut from the bottom, so the knob gets the rest of the
        // column.
        knob->setBounds (column);
        ++caption;
    }
}

//==============================================================================
void FxPanel::paint (juce::Graphics& g)
{
    const Scale scale (getHeight());
    const auto b = getLocalBounds().toFloat();

    g.setGradientFill (juce::ColourGradient::vertical (Palette::panel, b.getY(), Palette::panel.darker (0.2f), b.getBottom()));
    g.fillRoundedRectangle (b, 6.0f);
    g.setColour (Palette::accentBlue.withAlpha (0.6f));
    g.drawRoundedRectangle (b, 6.0f, 1.0f);

    // Width and height are clamped at zero, and the band never grows taller than the panel's
    // inside.
    const juce::Rectangle<float> header (b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax (b.getWidth() - 2.0f, 0.0f),
                                         juce::jmin (juce::jmax (b.getHeight() - 2.0f, 0.0f), (float) scale.headerHeight));
    g.setColour (Palette::background.withAlpha (0.5f));
    g.fillRoundedRectangle (header, 5.0f);

    g.setColour (Palette::textDim);
    g.setFont (juce::Font (juce::jmax (scale.s * 16.0f, 13.0f), juce::Font::bold));
    g.drawText ("FX", header.reduced (8.0f, 0.0f), juce::Justification::centredLeft, true);

    // These boxes are computed separately from the cells in resized(), with a margin of 6 instead
    // of 8, so a change to the grid there needs a matching one here.
    auto inner = juce::Rectangle<float> (b.getX() + 6.0f, b.getY() + 6.0f,
                                         juce::jmax (b.getWidth() - 12.0f, 0.0f), juce::jmax (b.getHeight() - 12.0f, 0.0f));
    inner.removeFromTop ((float) (scale.headerHeight + 4));
    const float colW = inner.getWidth() / 2.0f;
    const float rowH = inner.getHeight() / 2.0f;

    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
        {
            // Each box is 3 px smaller than its share and the second starts 3 px later, leaving a
            // 6 px gap. In a 600 px panel the boxes span 6 to 297 and 303 to 594, ending exactly
            // at the inner edge.
            const juce::Rectangle<float> box (inner.getX() + (float) c * (colW + 3.0f), inner.getY() + (float) r * (rowH + 3.0f),
                                              juce::jmax (colW - 3.0f, 0.0f), juce::jmax (rowH - 3.0f, 0.0f));
            g.setColour (Palette::background.withAlpha (0.4f));
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (Palette::accentBlue.withAlpha (0.35f));
            g.drawRoundedRectangle (box, 4.0f, 1.0f);
        }
}

float FxPanel::meterFraction (float reductionDb) noexcept
{
    // The sign is dropped, so -15 and 15 dB both give 0.5; anything beyond 30 dB stays at 1.
    return juce::jlimit (0.0f, 1.0f, std::abs (reductionDb) / fullScaleReductionDb);
}

// On the 30 dB scale the colour changes at about 9 and 18 dB.
juce::Colour FxPanel::meterColour (float fraction) noexcept
{
    if (fraction < 0.3f)
        return juce::Colour (0xff00cc44);
    if (fraction < 0.6f)
        return juce::Colour (0xffccaa00);
    return juce::Colour (0xffff4422);
}

void FxPanel::paintOverChildren (juce::Graphics& g)
{
    // The meter has no area before the first layout, or when the compressor cell has no room for
    // it.
    if (meterBounds.getWidth() <= 0 || meterBounds.getHeight() <= 0)
        return;

    const auto track = meterBounds.toFloat().reduced (2.0f, 4.0f);
    g.setColour (juce::Colour (0xff111122));
    g.fillRoundedRectangle (track, 2.0f);

    // The bar hangs from the top of the track; 30 dB of reduction fills it.
    const float fraction = meterFraction (gainReductionDb);
    const float barHeight = track.getHeight() * fraction;

    // A bar of half a pixel or less is left out, so an idle compressor shows an empty track.
    if (barHeight > 0.5f)
    {
        const auto colour = meterColour (fraction);
        g.setColour (colour);
        g.fillRoundedRectangle (track.withHeight (barHeight), 2.0f);
        g.setColour (colour.withAlpha (0.2f));
        // A faint halo, 2 px wider on each side, drawn over the bar in the same colour.
        g.fillRoundedRectangle (track.withHeight (barHeight).expanded (2.0f, 0.0f), 3.0f);
    }

    g.setColour (Palette::textDim);
    g.setFont (juce::Font (juce::jmax (Scale (getHeight()).s * 11.0f, 10.0f)));
    // Drawn last, so the label stays on top even when a full bar reaches the bottom.
    g.drawText ("GR", meterBounds, juce::Justification::centredBottom, true);
}
