/*
 * Lists the places a factory kit may sit relative to a binary, picks the first that exists, and
 * rebases sample paths from a vanished kit onto the current one. Apart from finding the binary, it
 * works only from the paths passed in and keeps no state.
 */
#include "FactoryKitLocation.h"

juce::Array<juce::File> FactoryKitLocation::candidates (const juce::File& binary)
{
    const auto folder = binary.getParentDirectory();

    juce::Array<juce::File> kits {
        folder.getChildFile (folderName).getChildFile (kitFileName),
        folder.getSiblingFile ("Resources").getChildFile (folderName).getChildFile (kitFileName),
    };

    // The folder is added before the root test, so the root's own share/kovalto is tried too, last
    // of all.
    for (auto prefix = folder; ; prefix = prefix.getParentDirectory())
    {
        kits.add (prefix.getChildFile ("share/kovalto").getChildFile (folderName).getChildFile (kitFileName));
        if (prefix.isRoot() || prefix.getParentDirectory() == prefix)
            break;
    }

    return kits;
}

juce::File FactoryKitLocation::firstExisting (const juce::Array<juce::File>& kits)
{
    for (const auto& kit : kits)
        if (kit.existsAsFile())
            return kit;

    return {};
}

juce::File FactoryKitLocation::relocated (const juce::File& path, const juce::File& kitFolder)
{
    if (path == juce::File() || kitFolder == juce::File() || path.exists())
        return path;

    for (auto folder = path.getParentDirectory(); ! folder.isRoot() && folder.getParentDirectory() != folder;
         folder = folder.getParentDirectory())
    {
        // The search climbs from the file, so the innermost matching folder counts:
        // /old/FactoryKit/Kick/a.wav with the kit in /new/FactoryKit becomes
        // /new/FactoryKit/Kick/a.wav.
        if (folder.getFileName() == folderName)
        {
            const auto moved = kitFolder.getChildFile (path.getRelativePathFrom (folder));
            return moved.exists() ? moved : path;
        }
    }

    return path;
}

juce::File FactoryKitLocation::thisBinary()
{
    // The module that holds this code, not the host program that loaded it.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
