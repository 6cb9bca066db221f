#pragma once

#include "LoadedSample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// The files of streamed samples the disk reader keeps open, so that a hit does not open, check
// and parse its file again: each reader is lent to one stream at a time and comes back when the
// stream ends. Reader thread only. A file is lent only while it is what was loaded from it (its
// FileStamp unchanged); the readers of samples no kit plays any more are closed, and the least
// recently used beyond a limit, so a large kit does not run the process out of file descriptors.
class OpenSampleFiles
{
public:
    OpenSampleFiles();
    ~OpenSampleFiles();

    // A reader of `sample`'s file, opened now or kept from an earlier stream; null when the file
    // cannot be opened or has changed since the load (on its disk, or in rate, channels or length).
    std::unique_ptr<juce::AudioFormatReader> borrow (const LoadedSample& sample);

    // Takes back a reader borrow gave out for `sample`.
    void giveBack (const LoadedSample& sample, std::unique_ptr<juce::AudioFormatReader> reader);

    // Closes the files of samples no one else holds any more (the last reference to such a
    // sample is dropped here, off the audio thread).
    void closeUnused();

    static constexpr int maxOpen = 256;

private:
    struct Kept
    {
        LoadedSample::Ptr sample; // the audio owner: keeps the key's address from being reused
        std::unique_ptr<juce::AudioFormatReader> reader;
        std::uint64_t lastUsed = 0;
    };

    std::unique_ptr<juce::AudioFormatReader> open (const LoadedSample& sample);
    void forget (const LoadedSample& sample);

    juce::AudioFormatManager formats;
    std::vector<Kept> kept;
    std::uint64_t uses = 0;

    JUCE_DECLARE_NON_COPYABLE (OpenSampleFiles)
};
