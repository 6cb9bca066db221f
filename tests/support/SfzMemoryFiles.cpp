/*
 * Answers file queries from memory by full path; a sample added without text exists, but
 * readText() returns nothing for it.
 */
#include "SfzMemoryFiles.h"

std::optional<juce::String> SfzMemoryFiles::readText (const juce::File& file) const
{
    const auto found = texts.find (file.getFullPathName());
    if (found == texts.end())
        return std::nullopt;
    return found->second;
}

bool SfzMemoryFiles::exists (const juce::File& file) const
{
    return samples.count (file.getFullPathName()) > 0 || texts.count (file.getFullPathName()) > 0;
}
