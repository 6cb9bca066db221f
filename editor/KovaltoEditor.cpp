#include "KovaltoEditor.h"

#include "engine/KovaltoProcessor.h"

KovaltoEditor::KovaltoEditor (KovaltoProcessor& processor)
    : AudioProcessorEditor (processor), processorRef (processor)
{
    setSize (960, 600);
}

KovaltoEditor::~KovaltoEditor() = default;

void KovaltoEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a2e));
    g.setColour (juce::Colour (0xff00ff88));
    g.drawText ("KOVALTO", getLocalBounds(), juce::Justification::centred);
}
