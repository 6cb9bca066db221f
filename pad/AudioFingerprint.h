#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// A hash of a signal's sample values, fed in pieces as the signal is read: any changed value,
// length or channel count changes it, however the signal was cut into pieces. Far quicker
// than decoding the audio it is taken of.
class AudioFingerprint
{
public:
    explicit AudioFingerprint (int channels);

    // The signal's next `frames` frames, from `channelData` (one pointer per channel).
    void add (const float* const* channelData, int frames) noexcept;

    std::uint64_t value() const noexcept;

    static std::uint64_t of (const juce::AudioBuffer<float>& buffer);

private:
    std::vector<std::uint64_t> channelHashes;
    std::uint64_t framesSeen = 0;
};
