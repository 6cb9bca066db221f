/*
 * Reads kit text and checks sample files through RegularFile, on disk.
 */
#pragma once

#include "SfzFiles.h"

class SfzDiskFiles : public SfzFiles
{
public:
    std::optional<juce::String> readText (const juce::File& file, juce::String& error) const override;
    bool exists (const juce::File& file) const override;
};
