// Sample files of one format (KOVALTO_FUZZ_EXTENSION), loaded onto a pad and played.

#include "FuzzSupport.h"
#include "pad/VorbisHeaderCheck.h"

#include <cmath>
#include <cstring>
#include <vector>

#ifndef KOVALTO_FUZZ_EXTENSION
 #error "define KOVALTO_FUZZ_EXTENSION, e.g. \".wav\""
#endif

namespace
{
    // Ogg pages carry a CRC that a mutated page almost never matches, so the Ogg reader would
    // see nothing past the first damaged page: recompute it so mutations reach the decoder.
    void fixOggChecksums (std::vector<std::uint8_t>& bytes)
    {
        size_t pos = 0;
        while (pos + 27 <= bytes.size() && std::memcmp (&bytes[pos], "OggS", 4) == 0)
        {
            const size_t segments = bytes[pos + 26];
            if (pos + 27 + segments > bytes.size())
                return;

            size_t bodySize = 0;
            for (size_t s = 0; s < segments; ++s)
                bodySize += bytes[pos + 27 + s];

            const size_t pageSize = juce::jmin (27 + segments + bodySize, bytes.size() - pos);
            std::memset (&bytes[pos + 22], 0, 4);
            const auto crc = VorbisHeaderCheck::oggChecksum (&bytes[pos], pageSize);
            for (int b = 0; b < 4; ++b)
                bytes[pos + 22 + (size_t) b] = (std::uint8_t) (crc >> (8 * b));

            pos += pageSize;
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::AudioFormatManager formatManager;
    if (formatManager.getNumKnownFormats() == 0)
        formatManager.registerBasicFormats();

    std::vector<std::uint8_t> bytes (data, data + size);
    if (juce::String (KOVALTO_FUZZ_EXTENSION) == ".ogg")
        fixOggChecksums (bytes);

    const auto file = fuzz::scratchFile (KOVALTO_FUZZ_EXTENSION);
    file.replaceWithData (bytes.data(), bytes.size());

    DrumPad pad;
    pad.prepareToPlay (44100.0, 64);

    if (! pad.loadSample (file, formatManager))
    {
        fuzz::require (! pad.hasSample(), "a refused file left a sample on an empty pad");
        return 0;
    }

    const auto sample = pad.getDisplaySample();
    fuzz::require (sample != nullptr && sample->getNumFrames() > 0, "an accepted file has no frames");
    fuzz::require (sample->sampleRate > 0.0 && std::isfinite (sample->sampleRate), "an accepted file has no usable rate");

    const auto& buffer = sample->buffer;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            fuzz::require (std::isfinite (buffer.getSample (c, i)), "a decoded sample is not finite");

    juce::AudioBuffer<float> out (2, 64);
    pad.trigger (1.0f);
    for (int block = 0; block < 4; ++block)
    {
        out.clear();
        pad.renderNextBlock (out, 0, 64);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                fuzz::require (std::isfinite (out.getSample (c, i)), "non-finite output");
    }
    return 0;
}
