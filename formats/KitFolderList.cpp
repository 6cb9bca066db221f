/*
 * Keeps the list as one Folder element per folder, with its location in a path attribute; read()
 * and write() must agree on these names. write() stores the list as given, and duplicates are
 * dropped on the next read.
 */
#include "KitFolderList.h"

#include "SafeXmlParser.h"

juce::File KitFolderList::defaultFile (const juce::File& home)
{
    return home.getChildFile (".config/Kovalto/kit-folders.xml");
}

juce::Array<juce::File> KitFolderList::read (const juce::File& settingsFile)
{
    juce::Array<juce::File> folders;
    const auto root = SafeXmlParser::parse (settingsFile);

    if (root != nullptr && root->hasTagName ("KovaltoKitFolders"))
        for (const auto* folder : root->getChildWithTagNameIterator ("Folder"))
        {
            const auto path = folder->getStringAttribute ("path");
            // A relative path would depend on the working directory, so it is skipped. A folder
            // that no longer exists stays listed.
            if (juce::File::isAbsolutePath (path))
                folders.addIfNotAlreadyThere (juce::File (path));
        }

    return folders;
}

bool KitFolderList::write (const juce::File& settingsFile, const juce::Array<juce::File>& folders)
{
    juce::XmlElement root ("KovaltoKitFolders");
    for (const auto& folder : folders)
        root.createNewChildElement ("Folder")->setAttribute ("path", folder.getFullPathName());

    // Succeeds as well when the directory is already there.
    return settingsFile.getParentDirectory().createDirectory() && root.writeTo (settingsFile);
}
