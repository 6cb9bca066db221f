/*
 * Shows one message at a time: show() fills the label and makes the banner visible, and dismiss(),
 * run by the OK button or by a caller, hides it and empties the text.
 */
#include "NoticeBanner.h"

#include "Palette.h"

NoticeBanner::NoticeBanner()
{
    messageLabel.setColour (juce::Label::textColourId, Palette::text);
    messageLabel.setJustificationType (juce::Justification::centredLeft);
    messageLabel.setMinimumHorizontalScale (0.6f);
    addAndMakeVisible (messageLabel);

    okButton.onClick = [this] { dismiss(); };
    addAndMakeVisible (okButton);
}

void NoticeBanner::show (const juce::String& message)
{
    messageLabel.setText (message, juce::dontSendNotification);
    // The label may squeeze or cut a long message; the tooltip holds it whole.
    messageLabel.setTooltip (message);
    setVisible (true);
    toFront (false);
}

void NoticeBanner::dismiss()
{
    setVisible (false);
    // With the text gone, getMessage() is empty after a dismissal.
    messageLabel.setText ({}, juce::dontSendNotification);
}

void NoticeBanner::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff5a1e1e));
    g.setColour (juce::Colour (0xffff6b6b));
    g.drawRect (getLocalBounds());
}

void NoticeBanner::resized()
{
    auto area = getLocalBounds().reduced (8, 3);
    okButton.setBounds (area.removeFromRight (56));
    area.removeFromRight (8);
    messageLabel.setFont (juce::Font ((float) juce::jmax (11, getHeight() / 2)));
    messageLabel.setBounds (area);
}
