// The list of kit folders is a file in the user's settings that any program (or a damaged disk)
// may have changed: read, it gives absolute folders, each once, and writes back as itself.

#include "FuzzSupport.h"

#include "formats/KitFolderList.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto folder = fuzz::privateFolder ("kovalto-fuzz-kit-folders");
    static const auto input = folder.getChildFile ("kit-folders.xml");
    static const auto rewritten = folder.getChildFile ("rewritten/kit-folders.xml");

    input.replaceWithData (data, size);
    const auto folders = KitFolderList::read (input);

    for (int i = 0; i < folders.size(); ++i)
    {
        fuzz::require (juce::File::isAbsolutePath (folders[i].getFullPathName()), "a listed folder is not absolute");
        fuzz::require (folders.indexOf (folders[i]) == i, "a folder is listed twice");
    }

    fuzz::require (KitFolderList::write (rewritten, folders), "the list cannot be written back");
    fuzz::require (KitFolderList::read (rewritten) == folders, "the list written back reads as another list");
    return 0;
}
