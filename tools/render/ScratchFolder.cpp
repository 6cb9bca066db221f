/*
 * Creates a uniquely named folder and keeps it registered with InterruptCleanup until its deletion
 * has finished.
 */
#include "ScratchFolder.h"

#include "InterruptCleanup.h"

#include <cstdlib>
#include <unistd.h>

ScratchFolder::ScratchFolder()
{
    const char* base = std::getenv ("TMPDIR");
    // An unset or relative TMPDIR falls back to /tmp.
    const bool usable = base != nullptr && juce::File::isAbsolutePath (juce::String::fromUTF8 (base));
    auto pattern = (usable ? juce::String::fromUTF8 (base) : juce::String ("/tmp")) + "/kovalto-render-XXXXXX";

    // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy.
    juce::HeapBlock<char> name (pattern.getNumBytesAsUTF8() + 1);
    pattern.copyToUTF8 (name, pattern.getNumBytesAsUTF8() + 1);

    if (::mkdtemp (name) != nullptr)
    {
        folder = juce::File (juce::String::fromUTF8 (name));
        InterruptCleanup::add (folder);
    }
}

ScratchFolder::~ScratchFolder()
{
    if (folder != juce::File())
    {
        folder.deleteRecursively();
        InterruptCleanup::forget (folder);
    }
}
