#include "DrumkitFile.h"

#include "PadElement.h"
#include "SafeXmlParser.h"

namespace
{
    const juce::Identifier kitTag ("KovaltoKit");
}

bool DrumkitFile::write (const KitDescription& kit, const juce::File& file)
{
    juce::XmlElement root (kitTag);
    root.setAttribute ("version", "1.0");
    PadElement::writePads (kit, root, PadElement::forKit (file));

    // Written to a temporary file beside the target, which replaces the target only once the
    // whole document is on disk: a failed save leaves the previous kit as it was.
    return root.writeTo (file);
}

KitReadResult DrumkitFile::read (const juce::File& file, const KitDescription& current)
{
    // "version" is not read: every version so far has the same layout.
    juce::String unreadable;
    const auto xml = SafeXmlParser::parse (file, &unreadable);

    if (xml == nullptr)
        return KitReadResult::failure (unreadable.isNotEmpty() ? unreadable
                                                               : file.getFullPathName() + " cannot be read as a kit: it is damaged or not XML.");

    if (! xml->hasTagName (kitTag))
        return KitReadResult::failure (file.getFullPathName() + " is not a Kovalto kit (its root element is \""
                                       + xml->getTagName() + "\").");

    KitReadResult result;
    auto& kit = result.kit;
    kit = current;
    PadElement::readPads (*xml, kit, PadElement::forKit (file), result.warnings);
    kit.holdToRanges();
    return result;
}
