#include "KitFile.h"

#include "KovaltoProcessor.h"

bool KitFile::save (const KovaltoProcessor& processor, const juce::File& file)
{
    juce::XmlElement root ("KovaltoKit");
    root.setAttribute ("version", "1.0");
    root.setAttribute ("numPads", processor.getNumPads());
    return root.writeTo (file);
}

bool KitFile::load (KovaltoProcessor& processor, const juce::File& file)
{
    const auto xml = juce::parseXML (file);

    if (xml == nullptr || ! xml->hasTagName ("KovaltoKit"))
        return false;

    processor.setNumPads (xml->getIntAttribute ("numPads", KovaltoProcessor::defaultNumPads));
    return true;
}
