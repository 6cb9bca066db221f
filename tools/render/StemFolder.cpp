#include "StemFolder.h"

#include "InterruptCleanup.h"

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
    if (target.exists() && ! target.deleteRecursively())
        return juce::Result::fail ("cannot replace the stem folder " + target.getFullPathName());

    if (! partial.moveFileTo (target))
        return juce::Result::fail ("could not move the finished stems to " + target.getFullPathName());

    committed = true;
    return juce::Result::ok();
}
