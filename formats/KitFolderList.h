#pragma once

#include <juce_core/juce_core.h>

// The folders a user added to the kit browser, kept in a small XML file
// (~/.config/Kovalto/kit-folders.xml) so every Kovalto window and instance finds them again.
class KitFolderList
{
public:
    static juce::File defaultFile (const juce::File& home);

    // The folders listed in the file; none when it is missing or damaged.
    static juce::Array<juce::File> read (const juce::File& settingsFile);

    // Writes the whole file or leaves the old one; true on success.
    static bool write (const juce::File& settingsFile, const juce::Array<juce::File>& folders);
};
