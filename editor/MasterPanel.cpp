/*
 * Sets up, lays out and paints the strip of master controls, and translates between its widgets
 * and a plain Settings value. The constructor dresses the controls and gives the two switches
 * their default states; later showSettings writes a whole Settings into the widgets and
 * getSettings reads one back. The widgets are the only place the values are held, so there is no
 * second copy to keep in step. Writes from code are silent, and the mode text beside the outputs
 * switch therefore has to be refreshed through showOutputsMode after each of them.
 */
#include "MasterPanel.h"

#include "Palette.h"
#include "RotaryKnob.h"

namespace
{
    // Strip height at which the sizes in resized() apply unscaled: at 78 pixels s is 78 / 52 = 1.5
    // and the title column (int) 97.5 = 97 wide.
    constexpr float designHeight = 52.0f;
}

MasterPanel::MasterPanel()
{
    masterTitleLabel.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (masterTitleLabel);

    const Settings defaults;
    setupKnob (masterVolumeSlider, volumeLabel, "Volume", PadSettingRanges::masterVolume);
    setupKnob (masterTuneSlider, tuneLabel, "Tune", PadSettingRanges::masterTune);
    setupKnob (masterPanSlider, panLabel, "Pan", PadSettingRanges::masterPan);

    limiterToggle.setToggleState (defaults.limiterEnabled, juce::dontSendNotification);
    limiterToggle.setButtonText ({});
    addAndMakeVisible (limiterToggle);

    limiterLabel.setColour (juce::Label::textColourId, Palette::accentGreen);
    limiterLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (limiterLabel);

    outputsToggle.setToggleState (defaults.multiOut, juce::dontSendNotification);
    outputsToggle.setButtonText ({});
    outputsToggle.setTooltip ("STEREO: every pad plays through the main pair. MULTI: each pad through its own output");
    // JUCE flips the toggle state before it calls onClick, so the text already reads the new mode.
    outputsToggle.onClick = [this] { showOutputsMode(); };
    addAndMakeVisible (outputsToggle);

    outputsLabel.setColour (juce::Label::textColourId, Palette::accentGreen);
    outputsLabel.setJustificationType (juce::Justification::bottomLeft);
    addAndMakeVisible (outputsLabel);

    outputsModeLabel.setColour (juce::Label::textColourId, Palette::text);
    outputsModeLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (outputsModeLabel);
    // The silent setToggleState above does not run onClick; without this call the mode label would
    // stay empty until the first click or showSettings.
    showOutputsMode();

    addAndMakeVisible (levelMeter);
}

void MasterPanel::showOutputsMode()
{
    outputsModeLabel.setText (outputsToggle.getToggleState() ? "MULTI" : "STEREO", juce::dontSendNotification);
}

void MasterPanel::setupKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                             const FloatSettingRange& range)
{
    // Knob and caption both become direct children of the panel, so resized() has to place each of
    // them.
    RotaryKnob::configure (slider, caption, text, range);
    addAndMakeVisible (slider);
    addAndMakeVisible (caption);
}

void MasterPanel::showSettings (const Settings& settings)
{
    masterVolumeSlider.setValue (settings.volume, juce::dontSendNotification);
    masterTuneSlider.setValue (settings.tune, juce::dontSendNotification);
    masterPanSlider.setValue (settings.pan, juce::dontSendNotification);
    limiterToggle.setToggleState (settings.limiterEnabled, juce::dontSendNotification);
    outputsToggle.setToggleState (settings.multiOut, juce::dontSendNotification);
    // onClick did not run for the silent change above, so the text is brought in line by hand.
    showOutputsMode();
}

MasterPanel::Settings MasterPanel::getSettings() const
{
    // Positional, so the order must match the fields of Settings: swapping two of the three floats
    // would still compile. The casts are needed because sliders hold doubles and braces reject
    // narrowing.
    return { (float) masterVolumeSlider.getValue(), (float) masterTuneSlider.getValue(),
             (float) masterPanSlider.getValue(), limiterToggle.getToggleState(), outputsToggle.getToggleState() };
}

//==============================================================================
void MasterPanel::resized()
{
    const float s = (float) getHeight() / designHeight;
    const int titleWidth = (int) (s * 65.0f);
    const int meterWidth = (int) (s * 28.0f);
    const int limiterBlockWidth = (int) (s * 90.0f);
    const int outputsBlockWidth = (int) (s * 100.0f);
    // The floors keep the switches large enough to hit on a low strip: at s = 0.5 the width is max
    // (18, 28) = 28 and the height max (8, 14) = 14.
    const int switchWidth = juce::jmax ((int) (s * 36.0f), 28);
    const int switchHeight = juce::jmax ((int) (s * 16.0f), 14);
    const float captionFontHeight = juce::jmax (s * 12.0f, 9.0f);
    const int captionRowHeight = (int) (captionFontHeight + 4.0f);

    // Space is cut off from the outside in: title on the left, then meter, limiter and outputs
    // from the right, and the knobs share what remains. The order of the cuts is the order on
    // screen.
    auto area = getLocalBounds().reduced (6);
    const int y0 = area.getY();
    const int h = area.getHeight();
    const int stripHeight = juce::jmax (h - 4, 0);

    const auto titleStrip = area.removeFromLeft (titleWidth);
    masterTitleLabel.setFont (juce::Font (juce::jmax (s * 16.0f, 12.0f), juce::Font::bold));
    masterTitleLabel.setBounds (titleStrip.getX(), y0 + 2, titleStrip.getWidth(), stripHeight);

    const auto meterStrip = area.removeFromRight (meterWidth);
    levelMeter.setBounds (meterStrip.getX(), y0 + 2, meterStrip.getWidth(), stripHeight);

    area.removeFromRight (6);

    const auto block = area.removeFromRight (limiterBlockWidth);
    // Centres a row 4 pixels taller than the switch. At the design height h is 40 and the switch
    // 16 high, so the row starts 10 below y0 and the switch 12 below it.
    const int rowY = y0 + (h - (switchHeight + 4)) / 2;
    // In a block narrower than the switch the slot shrinks to the block, the switch overhangs it
    // equally on both sides and the label gets width 0.
    const int slotWidth = juce::jmin (block.getWidth(), switchWidth);
    limiterToggle.setBounds (block.getX() + (slotWidth - switchWidth) / 2, rowY + 2, switchWidth, switchHeight);
    limiterLabel.setFont (juce::Font (juce::jmax (s * 13.0f, 10.0f), juce::Font::bold));
    limiterLabel.setBounds (block.getX() + slotWidth, rowY, block.getWidth() - slotWidth, switchHeight + 4);

    area.removeFromRight (6);

    // The outputs switch like the limiter's, its name over the mode it is in.
    const auto outputsBlock = area.removeFromRight (outputsBlockWidth);
    const int outputsSlot = juce::jmin (outputsBlock.getWidth(), switchWidth);
    outputsToggle.setBounds (outputsBlock.getX() + (outputsSlot - switchWidth) / 2, rowY + 2, switchWidth, switchHeight);
    const int textX = outputsBlock.getX() + outputsSlot + 4;
    const int textWidth = juce::jmax (0, outputsBlock.getWidth() - outputsSlot - 4);
    outputsLabel.setFont (juce::Font (juce::jmax (s * 13.0f, 10.0f), juce::Font::bold));
    outputsLabel.setBounds (textX, y0, textWidth, h / 2);
    outputsModeLabel.setFont (juce::Font (juce::jmax (s * 12.0f, 9.0f), juce::Font::bold));
    // The lower half takes the odd pixel: h = 41 splits into 20 and 21.
    outputsModeLabel.setBounds (textX, y0 + h / 2, textWidth, h - h / 2);

    area.removeFromRight (6);

    // Integer division can leave one or two pixels free to the right of the last knob.
    const int columnWidth = area.getWidth() / 3;
    // Capped at h so the knob's height, h - captionHeight, cannot go negative.
    const int captionHeight = juce::jmin (h, captionRowHeight);
    const juce::Font captionFont (captionFontHeight);

    for (auto [knob, caption] : { std::pair { &masterVolumeSlider, &volumeLabel },
                                  std::pair { &masterTuneSlider, &tuneLabel },
                                  std::pair { &masterPanSlider, &panLabel } })
    {
        const auto column = area.removeFromLeft (columnWidth);
        caption->setFont (captionFont);
        caption->setBounds (column.getX(), y0 + h - captionHeight, column.getWidth(), captionHeight);
        knob->setBounds (column.getX(), y0, column.getWidth(), h - captionHeight);
    }
}

void MasterPanel::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (Palette::panel.darker (0.2f));
    g.fillRoundedRectangle (b, 4.0f);
    g.setColour (Palette::accentBlue.withAlpha (0.3f));
    g.drawRoundedRectangle (b, 4.0f, 1.0f);
}
