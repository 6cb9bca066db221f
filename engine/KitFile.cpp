#include "KitFile.h"

#include "KovaltoProcessor.h"
#include "PadXml.h"
#include "SafeXmlParser.h"
#include "XmlValues.h"

namespace
{
    const juce::Identifier kitTag ("KovaltoKit");
}

bool KitFile::save (const KovaltoProcessor& processor, const juce::File& file)
{
    juce::XmlElement root (kitTag);
    root.setAttribute ("version", "1.0");
    root.setAttribute ("numPads", processor.getNumPads());
    PadXml::writePads (processor, root, PadXml::forKit (file));

    // Written to a temporary file beside the target, which replaces the target only once the
    // whole document is on disk: a failed save leaves the previous kit as it was.
    return root.writeTo (file);
}

bool KitFile::load (KovaltoProcessor& processor, const juce::File& file)
{
    // "version" is not read: every version so far has the same layout.
    const auto xml = SafeXmlParser::parse (file);

    if (xml == nullptr || ! xml->hasTagName (kitTag))
        return false;

    processor.setNumPads (XmlValues::getInt (*xml, "numPads", KovaltoProcessor::defaultNumPads));
    PadXml::readPads (processor, *xml, PadXml::forKit (file));
    return true;
}
