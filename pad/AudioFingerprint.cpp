/*
 * Keeps one running hash per channel, so each channel's samples are folded in the same order
 * wherever the signal is cut into blocks. The channel hashes, their count and the frame total are
 * merged only when the value is asked for, which leaves the state untouched, so more frames can
 * follow.
 */
#include "AudioFingerprint.h"

#include <cstring>

namespace
{
    // One value a step, mixed by a multiply and a rotation as fast hashes do.
    constexpr std::uint64_t prime1 = 0x9e3779b185ebca87ull, prime2 = 0xc2b2ae3d27d4eb4full;

    std::uint64_t mix (std::uint64_t hash, std::uint64_t value) noexcept
    {
        hash ^= value * prime2;
        return ((hash << 31) | (hash >> 33)) * prime1;
    }
}

AudioFingerprint::AudioFingerprint (int channels)
    : channelHashes ((size_t) juce::jmax (0, channels), prime2)
{
}

void AudioFingerprint::add (const float* const* channelData, int frames) noexcept
{
    for (size_t c = 0; c < channelHashes.size(); ++c)
    {
        auto hash = channelHashes[c];
        for (int i = 0; i < frames; ++i)
        {
            // Hashes the float's bit pattern, so 0.0 and -0.0 count as different values.
            std::uint32_t bits;
            std::memcpy (&bits, channelData[c] + i, sizeof (bits));
            hash = mix (hash, bits);
        }
        channelHashes[c] = hash;
    }

    // A negative count adds nothing here, in step with the sample loop, which then doesn't run.
    framesSeen += (std::uint64_t) juce::jmax (0, frames);
}

std::uint64_t AudioFingerprint::value() const noexcept
{
    auto hash = mix (prime1, (std::uint64_t) channelHashes.size());
    for (const auto channelHash : channelHashes)
        hash = mix (hash, channelHash);
    return mix (hash, framesSeen);
}

std::uint64_t AudioFingerprint::of (const juce::AudioBuffer<float>& buffer)
{
    AudioFingerprint fingerprint (buffer.getNumChannels());
    fingerprint.add (buffer.getArrayOfReadPointers(), buffer.getNumSamples());
    return fingerprint.value();
}
