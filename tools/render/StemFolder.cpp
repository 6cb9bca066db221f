#include "StemFolder.h"

#include "InterruptCleanup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

StemFolder::StemFolder (const juce::File& output)
    : target (locationFor (output)), partial (target.getSiblingFile (target.getFileName() + ".partial"))
{
}

StemFolder::~StemFolder()
{
    if (! committed)
        partial.deleteRecursively();
    InterruptCleanup::forget (partial);
}

juce::File StemFolder::locationFor (const juce::File& output)
{
    return output.getSiblingFile (output.getFileNameWithoutExtension() + "-stems");
}

juce::Result StemFolder::open()
{
    partial.deleteRecursively();
    InterruptCleanup::add (partial);

    if (! partial.createDirectory())
        return juce::Result::fail ("cannot create the stem folder " + partial.getFullPathName());

    return juce::Result::ok();
}

juce::File StemFolder::partialFile (const juce::String& busName) const
{
    return partial.getChildFile (busName + ".wav");
}

juce::Result StemFolder::commit()
{
    const auto fromPath = partial.getFullPathName(), toPath = target.getFullPathName();
    const auto* from = fromPath.toRawUTF8();
    const auto* to = toPath.toRawUTF8();

    // The old stems are swapped out in the same step as the new ones go in, so a render killed
    // at any moment leaves one whole folder of stems in place, never none.
    if (target.exists() || target.isSymbolicLink())
    {
        if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) != 0)
            return juce::Result::fail ("cannot replace the stem folder " + target.getFullPathName() + ": "
                                       + juce::String (std::strerror (errno)));
        committed = true;
        partial.deleteRecursively(); // now the earlier run's stems
        return juce::Result::ok();
    }

    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0)
        return juce::Result::fail ("could not move the finished stems to " + target.getFullPathName() + ": "
                                   + juce::String (std::strerror (errno)));

    committed = true;
    return juce::Result::ok();
}
