/*
 * Saves a kit by building its XML wholly in memory, checking the size and handing the bytes on to
 * be written in one go. Loading parses the file, checks the root tag and lays the pads over a copy
 * of the current kit. Both directions share one tag and leave the pad layout to PadElement.
 */
#include "DrumkitFile.h"

#include "PadElement.h"
#include "SafeXmlParser.h"

#include "fileaccess/RegularFile.h"
#include "fileaccess/WholeFileWriter.h"

namespace
{
    const juce::Identifier kitTag ("KovaltoKit");
}

juce::Result DrumkitFile::write (const KitDescription& kit, const juce::File& file)
{
    juce::XmlElement root (kitTag);
    root.setAttribute ("version", "1.0");
    PadElement::writePads (kit, root, PadElement::forKit (file));

    juce::MemoryOutputStream document;
    root.writeTo (document);

    // A kit that could not be opened again is not written at all.
    const auto limit = RegularFile::maxBytes (RegularFile::Kind::kitDocument);
    // Checked before the writer is called, so a refusal leaves the disk untouched; a document of
    // exactly the limit passes.
    if ((juce::int64) document.getDataSize() > limit)
        return juce::Result::fail ("cannot save " + file.getFullPathName() + ": the kit would take "
                                   + juce::File::descriptionOfSizeInBytes ((juce::int64) document.getDataSize())
                                   + ", more than the " + juce::File::descriptionOfSizeInBytes (limit) + " a kit file may hold");

    return WholeFileWriter::write (file, document.getData(), document.getDataSize());
}

KitReadResult DrumkitFile::read (const juce::File& file, const KitDescription& current)
{
    // "version" is not read: every version so far has the same layout.
    juce::String unreadable;
    const auto xml = SafeXmlParser::parse (file, &unreadable);

    // The parser's own reason is preferred; the general message covers a null result without one.
    if (xml == nullptr)
        return KitReadResult::failure (unreadable.isNotEmpty() ? unreadable
                                                               : file.getFullPathName() + " cannot be read as a kit: it is damaged or not XML.");

    if (! xml->hasTagName (kitTag))
        return KitReadResult::failure (file.getFullPathName() + " is not a Kovalto kit (its root element is \""
                                       + xml->getTagName() + "\").");

    KitReadResult result;
    auto& kit = result.kit;
    // Must precede readPads, or the copy would overwrite what the file supplied.
    kit = current;
    PadElement::readPads (*xml, kit, PadElement::forKit (file), result.warnings);
    // Runs last, so it covers values from the file and from `current` alike.
    kit.holdToRanges();
    return result;
}
