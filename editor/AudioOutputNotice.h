#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// In the Standalone, a strip saying that no audio output is open (so nothing is heard, however
// the tiles flash), with a button to the audio settings. Hidden in a host, and while an output is
// open.
class AudioOutputNotice : public juce::Component
{
public:
    AudioOutputNotice();

    // Whether an output is open, and how to open the audio settings: the Standalone's own unless
    // a test gives others. Without them (in a host) the notice never shows.
    std::function<bool()> outputIsOpen;
    std::function<void()> openAudioSettings;

    // Shows or hides the notice as the output is now (the window's timer calls it).
    void update();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label messageLabel;
    juce::TextButton settingsButton { "AUDIO SETTINGS" };
};
