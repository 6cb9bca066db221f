#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>

// Audio files assembled byte by byte, so that a test can damage any header field and see what the
// loaders make of it.
namespace fixtures
{
    struct PcmFormat
    {
        int channels = 1;
        juce::uint32 sampleRate = 44100;
        int bitsPerSample = 16;
        bool isFloat = false; // 32-bit IEEE float samples
    };

    // Interleaved sample bytes for `frames` frames of generator(frame, channel), little-endian
    // (WAV) or big-endian (AIFF). 8-bit WAV data is unsigned, 8-bit AIFF data signed.
    juce::MemoryBlock pcmBytes (const PcmFormat& format, int frames, bool bigEndian,
                                const std::function<float (int, int)>& generator);

    // A RIFF/WAVE file holding `data`; `claimedDataBytes` overrides the size the data chunk states.
    juce::MemoryBlock wavFile (const PcmFormat& format, const juce::MemoryBlock& data,
                               std::optional<juce::uint32> claimedDataBytes = {});

    // An RF64 file whose ds64 chunk states `claimedDataBytes` (64 bits) for `data`.
    juce::MemoryBlock rf64File (const PcmFormat& format, const juce::MemoryBlock& data, juce::uint64 claimedDataBytes);

    // An AIFF file (AIFC "fl32" when isFloat) holding `data`; `claimedFrames` overrides the
    // frame count of the COMM chunk.
    juce::MemoryBlock aiffFile (const PcmFormat& format, const juce::MemoryBlock& data,
                                std::optional<juce::uint32> claimedFrames = {});

    // `buffer` encoded by one of JUCE's writers (FLAC, Ogg Vorbis, AIFF, WAV).
    juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& buffer,
                              double sampleRate, int bitsPerSample, int qualityIndex = 0);

    // A few silent MPEG-1 Layer III frames (mono, 128 kbit/s, 44.1 kHz): enough for a decoder.
    juce::MemoryBlock silentMp3 (int frames);

    juce::MemoryBlock firstBytes (const juce::MemoryBlock& bytes, size_t count);

    juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes);
}
