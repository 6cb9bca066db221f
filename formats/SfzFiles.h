#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where an SFZ kit's text and samples are looked up: the disk for a kit the user opens, a set of
// files in memory for tests and the fuzzer.
class SfzFiles
{
public:
    virtual ~SfzFiles() = default;

    // The file's text, or nothing when it cannot be read (missing, too large, not text).
    virtual std::optional<juce::String> readText (const juce::File& file) const = 0;

    virtual bool exists (const juce::File& file) const = 0;

    // No SFZ file comes near this; larger ones are refused unread.
    static constexpr juce::int64 maxFileBytes = 8 * 1024 * 1024;
};
