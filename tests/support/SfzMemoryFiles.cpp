/*
 * Answers file questions from memory by full path; a sample merely exists, while an added text can
 * also be read.
 */
#include "SfzMemoryFiles.h"

std::optional<juce::String> SfzMemoryFiles::readText (const juce::File& file, juce::String& error) const
{
    const auto found = texts.find (file.getFullPathName());
    if (found == texts.end())
    {
        error = file.getFullPathName() + ": no such file";
        return std::nullopt;
    }
    return found->second;
}

bool SfzMemoryFiles::exists (const juce::File& file) const
{
    return samples.count (file.getFullPathName()) > 0 || texts.count (file.getFullPathName()) > 0;
}
