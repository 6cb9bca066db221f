#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KovaltoProcessor;

// The plug-in window.
class KovaltoEditor : public juce::AudioProcessorEditor
{
public:
    explicit KovaltoEditor (KovaltoProcessor& processor);
    ~KovaltoEditor() override;

    void paint (juce::Graphics& g) override;

private:
    KovaltoProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaltoEditor)
};
