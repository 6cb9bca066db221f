#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where an SFZ kit's text and samples are looked up: the disk for a kit the user opens, a set of
// files in memory for tests and the fuzzer.
class SfzFiles
{
public:
    virtual ~SfzFiles() = default;

    // The file's text, or nothing when it cannot be read (missing, not a regular file, too large),
    // with `error` then saying why and naming the file.
    virtual std::optional<juce::String> readText (const juce::File& file, juce::String& error) const = 0;

    // Whether a sample file is there to be read: a regular file, once links are followed.
    virtual bool exists (const juce::File& file) const = 0;
};
