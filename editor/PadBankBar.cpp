/*
 * Reports clicks through callbacks and leaves the decision to its owner: a click alone neither
 * lights a bank nor changes the number of pads. The owner calls show() with the new state, which
 * sets the lit bank and enables the buttons that apply to that count. Callbacks left unset are
 * skipped.
 */
#include "PadBankBar.h"

#include "Palette.h"

#include "engine/KovaltoProcessor.h"

PadBankBar::PadBankBar()
{
    for (int bank = 0; bank < numBanks; ++bank)
    {
        auto& button = bankButtons[(size_t) bank];
        button.setButtonText (bankName (bank));
        button.setTooltip ("Pads " + juce::String (bank * padsPerBank + 1) + "-" + juce::String ((bank + 1) * padsPerBank));
        button.setColour (juce::TextButton::buttonColourId, Palette::accentBlue);
        button.setColour (juce::TextButton::buttonOnColourId, Palette::accentGreen);
        button.setColour (juce::TextButton::textColourOffId, Palette::text);
        button.setColour (juce::TextButton::textColourOnId, Palette::background); // dark on green: the shown bank at a glance
        button.setWantsKeyboardFocus (false);
        button.onClick = [this, bank] {
            if (onBankChosen)
                onBankChosen (bank);
        };
        addAndMakeVisible (button);
    }

    for (auto* button : { &addPadButton, &removePadButton })
    {
        button->setColour (juce::TextButton::buttonColourId, Palette::accentBlue);
        button->setColour (juce::TextButton::textColourOffId, Palette::text);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    addPadButton.onClick = [this] { if (onAddPad) onAddPad(); };
    removePadButton.onClick = [this] { if (onRemovePad) onRemovePad(); };
}

void PadBankBar::show (int numPads, int bank)
{
    for (int b = 0; b < numBanks; ++b)
    {
        auto& button = bankButtons[(size_t) b];
        // With 17 pads, 17 > 0 and 17 > 16 enable A and B, while 17 > 32 fails for C; with 16 pads
        // only A is enabled.
        const bool hasActivePads = numPads > b * padsPerBank;
        button.setToggleState (b == bank, juce::dontSendNotification);
        button.setEnabled (hasActivePads);
    }

    addPadButton.setEnabled (numPads < KovaltoProcessor::maxPads);
    removePadButton.setEnabled (numPads > 1);
}

bool PadBankBar::isBankDimmed (int bank) const
{
    // The range test comes first, so a bad index reports dimmed and never reaches the array.
    return bank < 0 || bank >= numBanks || ! bankButtons[(size_t) bank].isEnabled();
}

void PadBankBar::resized()
{
    const float s = (float) getHeight() / designHeight;
    auto area = getLocalBounds();

    // At the design height of 20, s is 1 and a bank button is 36 wide; at 10 it would be 18, so
    // the floor of 26 applies.
    const int bankWidth = juce::jmax (26, (int) (s * 36.0f));
    const int actionWidth = juce::jmax (56, (int) (s * 78.0f));

    removePadButton.setBounds (area.removeFromRight (actionWidth).reduced (1, 0));
    addPadButton.setBounds (area.removeFromRight (actionWidth).reduced (1, 0));
    area.removeFromRight (juce::jmax (4, (int) (s * 10.0f)));

    // Space is taken from the right, so D is placed first and A ends up leftmost.
    for (int bank = numBanks; bank-- > 0;)
        bankButtons[(size_t) bank].setBounds (area.removeFromRight (bankWidth).reduced (1, 0));
}
