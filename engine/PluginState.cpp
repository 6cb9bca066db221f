#include "PluginState.h"

#include "KovaltoProcessor.h"

void PluginState::write (const KovaltoProcessor& processor, juce::MemoryBlock& destination)
{
    juce::XmlElement root ("KovaltoState");
    root.setAttribute ("numPads", processor.getNumPads());
    juce::AudioProcessor::copyXmlToBinary (root, destination);
}

bool PluginState::read (KovaltoProcessor& processor, const void* data, int sizeInBytes)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName ("KovaltoState"))
        return false;

    processor.setNumPads (xml->getIntAttribute ("numPads", KovaltoProcessor::defaultNumPads));
    return true;
}
