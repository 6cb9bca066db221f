/*
 * Installs two callbacks that reach the Standalone's device manager, but only when the plugin was
 * loaded as a Standalone; elsewhere both stay empty. Each call to update() asks the first callback
 * for the current state and turns the answer into visibility, while the button calls the second.
 * Nothing is cached between calls, so the notice is only as fresh as the last update().
 */
#include "AudioOutputNotice.h"

#include "Palette.h"

// The Standalone's window and its device manager, as its own wrapper includes them.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

AudioOutputNotice::AudioOutputNotice()
{
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
    {
        outputIsOpen = [] {
            auto* holder = juce::StandalonePluginHolder::getInstance();
            if (holder == nullptr)
                return true; // no window of the Standalone's own: nothing to say
            auto* device = holder->deviceManager.getCurrentAudioDevice();
            // An open device with no active output channel, such as one used for input only,
            // counts as closed.
            return device != nullptr && device->isOpen() && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
        };
        openAudioSettings = [] {
            if (auto* holder = juce::StandalonePluginHolder::getInstance())
                holder->showAudioSettingsDialog();
        };
    }

    messageLabel.setText ("No audio output is open: Kovalto plays, but nothing is heard.", juce::dontSendNotification);
    messageLabel.setColour (juce::Label::textColourId, Palette::text);
    messageLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (messageLabel);

    settingsButton.setColour (juce::TextButton::buttonColourId, Palette::accentBlue);
    settingsButton.setColour (juce::TextButton::textColourOffId, Palette::text);
    settingsButton.setWantsKeyboardFocus (false);
    settingsButton.onClick = [this] {
        // Looked up at click time, so a callback assigned after construction is the one that runs,
        // and an empty one is skipped instead of throwing.
        if (openAudioSettings)
            openAudioSettings();
    };
    addAndMakeVisible (settingsButton);
}

void AudioOutputNotice::update()
{
    const bool show = outputIsOpen != nullptr && ! outputIsOpen();
    // Acting only on a change keeps repeated calls from raising the strip again and again.
    if (show != isVisible())
    {
        setVisible (show);
        if (show)
            toFront (false);
    }
}

void AudioOutputNotice::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff4a3a12));
    g.setColour (juce::Colour (0xffffc850));
    g.drawRect (getLocalBounds());
}

void AudioOutputNotice::resized()
{
    auto area = getLocalBounds().reduced (8, 3);
    // Four times the height, but at least 120 px: a 24 px strip gets 120, a 40 px one 160.
    settingsButton.setBounds (area.removeFromRight (juce::jmax (120, getHeight() * 4)));
    area.removeFromRight (8);
    messageLabel.setFont (juce::Font ((float) juce::jmax (14, getHeight() / 2), juce::Font::bold));
    messageLabel.setBounds (area);
}
