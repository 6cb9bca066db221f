/*
 * Recognises kit files by extension, or as a drumkit.xml or a folder holding one, and passes each
 * to the reader for its format. Extensions are tested first, so a folder named "x.sfz" goes to the
 * sfz reader. Formats other than .drumkit then take their project settings from the current kit.
 */
#include "KitFileReader.h"

#include "DrumkitFile.h"
#include "HydrogenArchive.h"
#include "HydrogenKitReader.h"
#include "SfzKitReader.h"

#include "fileaccess/RegularFile.h"

namespace
{
    bool isHydrogenKit (const juce::File& file)
    {
        return file.getFileName().equalsIgnoreCase ("drumkit.xml")
            || (RegularFile::isFolder (file) && file.getChildFile ("drumkit.xml").exists());
    }

    // A failed result passes through untouched. Multi-out stays on if either kit has it on, so
    // loading a kit never switches it off.
    KitReadResult keepingTheProject (KitReadResult result, const KitDescription& current)
    {
        if (result.succeeded())
        {
            result.kit.master = current.master;
            result.kit.multiOut = current.multiOut || result.kit.multiOut;
        }
        return result;
    }
}

bool KitFileReader::isKitFile (const juce::File& file)
{
    return file.hasFileExtension ("drumkit;h2drumkit;sfz") || isHydrogenKit (file);
}

juce::String KitFileReader::chooserPattern()
{
    return "*.drumkit;*.h2drumkit;*.sfz;drumkit.xml;*.DRUMKIT;*.H2DRUMKIT;*.SFZ";
}

KitReadResult KitFileReader::read (const juce::File& file, const KitDescription& current, const juce::File& kitsFolder)
{
    if (file.hasFileExtension ("drumkit"))
        return DrumkitFile::read (file, current);

    // Only this format needs kitsFolder, as the archive is installed there before it is read.
    if (file.hasFileExtension ("h2drumkit"))
        return keepingTheProject (HydrogenArchive::read (file, kitsFolder), current);

    if (file.hasFileExtension ("sfz"))
        return keepingTheProject (SfzKitReader::read (file), current);

    if (isHydrogenKit (file))
        return keepingTheProject (HydrogenKitReader::read (file), current);

    return KitReadResult::failure (file.getFullPathName() + ": not a kit Kovalto opens (.drumkit, drumkit.xml, .h2drumkit or .sfz)");
}
