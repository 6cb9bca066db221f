#include "PluginState.h"

#include "KovaltoProcessor.h"
#include "PadXml.h"
#include "SafeXmlParser.h"
#include "XmlValues.h"

namespace
{
    const juce::Identifier stateTag ("KovaltoState");

    // The framework's container: this magic number, the text length, the UTF-8 text, a zero byte.
    constexpr juce::uint32 containerMagic = 0x21324356;
    constexpr int containerHeaderBytes = 8;

    // A new instance's master settings, which a state without them restores.
    constexpr float initialMasterVolume = 1.0f;
    constexpr float initialMasterPan = 0.0f;
    constexpr float initialMasterTune = 0.0f;
    constexpr bool initialLimiterEnabled = true;
}

void PluginState::write (const KovaltoProcessor& processor, juce::MemoryBlock& destination)
{
    juce::XmlElement root (stateTag);
    root.setAttribute ("numPads", processor.getNumPads());
    XmlValues::setFloat (root, "masterVolume", processor.masterVolume.load());
    XmlValues::setFloat (root, "masterPan", processor.masterPan.load());
    XmlValues::setFloat (root, "masterTune", processor.masterTune.load());
    XmlValues::setBool (root, "limiterEnabled", processor.limiterEnabled.load());

    PadXml::writePads (processor, root, PadXml::forState());
    juce::AudioProcessor::copyXmlToBinary (root, destination);
}

std::unique_ptr<juce::XmlElement> PluginState::parseChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= containerHeaderBytes
        || juce::ByteOrder::littleEndianInt (data) != containerMagic)
        return nullptr;

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // A chunk shorter than the text it declares was cut off; the framework's lenient parser
    // would still accept a document that has lost only its closing tag.
    if (textLength <= 0 || textLength > sizeInBytes - containerHeaderBytes)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + containerHeaderBytes;
    return SafeXmlParser::parseUtf8 (text, (size_t) textLength);
}

bool PluginState::read (KovaltoProcessor& processor, const void* data, int sizeInBytes)
{
    const auto xml = parseChunk (data, sizeInBytes);
    return xml != nullptr && read (processor, *xml);
}

bool PluginState::read (KovaltoProcessor& processor, const juce::XmlElement& xml)
{
    if (! xml.hasTagName (stateTag))
        return false;

    processor.setNumPads (XmlValues::getInt (xml, "numPads", KovaltoProcessor::defaultNumPads));
    processor.masterVolume = XmlValues::getFloat (xml, "masterVolume", initialMasterVolume);
    processor.masterPan = XmlValues::getFloat (xml, "masterPan", initialMasterPan);
    processor.masterTune = XmlValues::getFloat (xml, "masterTune", initialMasterTune);
    processor.limiterEnabled = XmlValues::getBool (xml, "limiterEnabled", initialLimiterEnabled);

    PadXml::readPads (processor, xml, PadXml::forState());
    return true;
}
