#include "SfzDiskFiles.h"

std::optional<juce::String> SfzDiskFiles::readText (const juce::File& file) const
{
    if (! file.existsAsFile() || file.getSize() > maxFileBytes)
        return std::nullopt;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return std::nullopt;

    // createStringFromData honours byte order marks and reads anything else as UTF-8, falling
    // back to Latin-1 for text that is not valid UTF-8 (older kits were written that way).
    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
}

bool SfzDiskFiles::exists (const juce::File& file) const
{
    return file.existsAsFile();
}
