#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A line across the window saying that something the user asked for did not happen (a kit that
// was not saved), which stays until its OK button is clicked: a failure shown for a moment could
// pass unseen, and one shown in a window of its own needs a window manager the host may not give.
class NoticeBanner : public juce::Component
{
public:
    NoticeBanner();

    // Shows `message` (replacing any notice shown) until dismissed.
    void show (const juce::String& message);
    void dismiss();

    juce::String getMessage() const { return messageLabel.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label messageLabel;
    juce::TextButton okButton { "OK" };
};
