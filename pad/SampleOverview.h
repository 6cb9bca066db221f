#pragma once

#include "LoadedSample.h"

#include <atomic>
#include <memory>
#include <vector>

// A whole sample in brief, for drawing one that streams (only its first part is in memory): the
// lowest and highest value of each of `buckets` equal stretches of its length, for its first
// channels, read from its file. A few kilobytes; immutable once made.
class SampleOverview
{
public:
    static constexpr int buckets = 1024;
    static constexpr int maxChannels = 2;

    struct Extremes
    {
        float lowest = 0.0f, highest = 0.0f;
    };

    int numChannels() const noexcept { return channels; }
    const Extremes& at (int channel, int bucket) const noexcept { return values[(size_t) (channel * buckets + bucket)]; }

    // The overview of `sample`'s file, opened through the same door and checked the same way as
    // its stream: null when the file cannot be opened, is not what the sample was loaded from (its
    // stamp, rate, channels or length) before or after the read, or `stop` is raised. Reads the
    // whole file: any thread but the audio thread.
    static std::unique_ptr<const SampleOverview> read (const LoadedSample& sample, juce::AudioFormatManager& formats,
                                                       const std::atomic<bool>* stop);

    // The overview of `reader`'s first `frames` frames (its length when that is all of it); null
    // when a read fails or `stop` is raised.
    static std::unique_ptr<const SampleOverview> summarise (juce::AudioFormatReader& reader, juce::int64 frames,
                                                            const std::atomic<bool>* stop);

private:
    int channels = 0;
    std::vector<Extremes> values; // channel-major, `buckets` per channel
};
