#pragma once

#include "formats/SfzFiles.h"

#include <map>
#include <set>

// An SFZ kit's files held in memory, by absolute path: the tests' and the fuzzer's file set.
class SfzMemoryFiles : public SfzFiles
{
public:
    void add (const juce::File& file, const juce::String& text) { texts[file.getFullPathName()] = text; }
    void addSample (const juce::File& file) { samples.insert (file.getFullPathName()); }

    std::optional<juce::String> readText (const juce::File& file, juce::String& error) const override;
    bool exists (const juce::File& file) const override;

private:
    std::map<juce::String, juce::String> texts;
    std::set<juce::String> samples;
};
