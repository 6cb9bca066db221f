#include "StateChunk.h"

#include "PadElement.h"
#include "SafeXmlParser.h"
#include "XmlValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    const juce::Identifier stateTag ("KovaltoState");

    // The framework's container: this magic number, the text length, the UTF-8 text, a zero byte.
    constexpr juce::uint32 containerMagic = 0x21324356;
    constexpr int containerHeaderBytes = 8;
}

void StateChunk::write (const KitDescription& kit, juce::MemoryBlock& destination, const KitIdentity& identity)
{
    juce::XmlElement root (stateTag);
    PadElement::writePads (kit, root, PadElement::forState()); // the pad count is the root's first attribute
    XmlValues::setFloat (root, "masterVolume", kit.master.volume);
    XmlValues::setFloat (root, "masterPan", kit.master.pan);
    XmlValues::setFloat (root, "masterTune", kit.master.tune);
    root.setAttribute ("masterPanLaw", kit.master.panLaw);
    XmlValues::setBool (root, "limiterEnabled", kit.master.limiterEnabled);
    XmlValues::setBool (root, "masterVolumeOnEveryBus", kit.master.volumeOnEveryBus);
    XmlValues::setBool (root, "streamSamples", kit.master.streamSamples);
    XmlValues::setBool (root, "multiOut", kit.multiOut);
    if (identity.name.isNotEmpty())
    {
        root.setAttribute ("kitName", identity.name);
        root.setAttribute ("kitFile", identity.file.getFullPathName());
        XmlValues::setBool (root, "kitEdited", identity.edited);
    }
    juce::AudioProcessor::copyXmlToBinary (root, destination);
}

std::unique_ptr<juce::XmlElement> StateChunk::parseChunk (const void* data, int sizeInBytes)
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

KitReadResult StateChunk::read (const void* data, int sizeInBytes, const KitDescription& current)
{
    const auto xml = parseChunk (data, sizeInBytes);

    if (xml == nullptr)
        return KitReadResult::failure ("The plug-in state is damaged or is not a Kovalto state.");

    if (! xml->hasTagName (stateTag))
        return KitReadResult::failure ("The plug-in state holds a \"" + xml->getTagName() + "\" document, not a Kovalto state.");

    KitReadResult result;
    auto& kit = result.kit;
    kit = current;

    // Missing master settings are a new instance's, but for the pan law. A state without the multi-output switch was
    // written while every pad played on its own bus, so it restores with the switch on.
    const KitMasterDescription initial;
    kit.master.volume = XmlValues::getFloat (*xml, "masterVolume", initial.volume);
    kit.master.pan = XmlValues::getFloat (*xml, "masterPan", initial.pan);
    kit.master.tune = XmlValues::getFloat (*xml, "masterTune", initial.tune);
    kit.master.panLaw = XmlValues::getInt (*xml, "masterPanLaw", 0); // states from before balance: constant power
    kit.master.limiterEnabled = XmlValues::getBool (*xml, "limiterEnabled", initial.limiterEnabled);
    kit.multiOut = XmlValues::getBool (*xml, "multiOut", true);
    // Written before the master volume reached the auxiliary pairs: it stays on the main pair.
    kit.master.volumeOnEveryBus = XmlValues::getBool (*xml, "masterVolumeOnEveryBus", false);
    // Written while every sample was held whole: it stays so.
    kit.master.streamSamples = XmlValues::getBool (*xml, "streamSamples", false);

    PadElement::readPads (*xml, kit, PadElement::forState(), result.warnings);
    kit.holdToRanges();

    // Only a name and an absolute path are taken; nothing is opened from them.
    result.identity.name = xml->getStringAttribute ("kitName").substring (0, 200);
    const auto file = xml->getStringAttribute ("kitFile").substring (0, 4096);
    result.identity.file = juce::File::isAbsolutePath (file) ? juce::File (file) : juce::File();
    result.identity.edited = XmlValues::getBool (*xml, "kitEdited", false);
    return result;
}
