#include "LoadedSample.h"

#include "ChunkSizeCheck.h"
#include "VorbisHeaderCheck.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
    // Wider frames than this made JUCE's WAV and AIFF readers loop for ever; no drum sample needs
    // more channels.
    constexpr int maxChannels = 64;

    // No FLAC or Ogg Vorbis stream packs more frames into one byte of file than this (silence in
    // the largest blocks comes to a few thousand), and no MP3 frame more than this.
    constexpr juce::int64 maxFramesPerByteCompressed = 8192;
    constexpr juce::int64 maxFramesPerByteMp3 = 64;

    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        const auto format = reader.getFormatName();
        return format.startsWithIgnoreCase ("WAV") || format.startsWithIgnoreCase ("AIFF");
    }

    // A damaged header may claim far more frames than the file can hold; believing it would
    // allocate gigabytes of silence. Uncompressed data holds exactly its bytes; compressed data is
    // bounded by the densest its format can be.
    juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        if (! file.existsAsFile())
            return reader.lengthInSamples;

        const auto fileBytes = file.getSize();

        if (isUncompressed (reader))
        {
            const auto bytesPerFrame = juce::jmax ((juce::int64) 1, (juce::int64) reader.numChannels * reader.bitsPerSample / 8);
            return juce::jmin (reader.lengthInSamples, fileBytes / bytesPerFrame);
        }

        const auto perByte = reader.getFormatName().containsIgnoreCase ("MP3") ? maxFramesPerByteMp3 : maxFramesPerByteCompressed;
        return juce::jmin (reader.lengthInSamples, fileBytes * perByte);
    }

    // JUCE's readers open some files they cannot decode (odd bit depths read as silence) or
    // cannot decode safely (enormous frames).
    bool canDecode (const juce::AudioFormatReader& reader)
    {
        if (reader.numChannels == 0 || reader.numChannels > (unsigned int) maxChannels)
            return false;

        if (! std::isfinite (reader.sampleRate) || reader.sampleRate <= 0.0)
            return false;

        if (isUncompressed (reader))
        {
            // A float flag on anything but 32-bit data makes the reader hand out integers as
            // float bit patterns.
            if (reader.usesFloatingPointData)
                return reader.bitsPerSample == 32;

            return reader.bitsPerSample == 8 || reader.bitsPerSample == 16 || reader.bitsPerSample == 24
                || reader.bitsPerSample == 32;
        }

        return true;
    }

    // Float files may go beyond full scale, but not by this much: larger values are damage, and
    // a gain stage downstream would turn them into Inf.
    constexpr float maxSampleMagnitude = 1000.0f; // +60 dBFS

    // A single NaN or Inf in a sample would silence (or blow up) the whole mix downstream.
    void makeSampleValuesPlayable (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (! std::isfinite (data[i]))
                    data[i] = 0.0f;
                else
                    data[i] = juce::jlimit (-maxSampleMagnitude, maxSampleMagnitude, data[i]);
            }
        }
    }
}

std::unique_ptr<juce::AudioFormatReader> LoadedSample::openReader (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    if (std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file)); reader != nullptr)
        return reader;

    // A file whose name does not tell its format (kits ship AIFF files named .wav): the reader its
    // first bytes name has a go. Only that one: some readers never return on bytes not theirs.
    char magic[4] = {};
    if (juce::FileInputStream in (file); ! in.openedOk() || in.read (magic, 4) != 4)
        return nullptr;

    const auto is = [&magic] (const char* tag) { return std::memcmp (magic, tag, 4) == 0; };
    const char* extension = is ("FORM") ? ".aiff" : is ("RIFF") || is ("RF64") ? ".wav" : is ("fLaC") ? ".flac" : is ("OggS") ? ".ogg" : nullptr;
    auto* format = extension != nullptr ? formatManager.findFormatForFileExtension (extension) : nullptr;

    if (format == nullptr || format->canHandleFile (file))
        return nullptr; // the file's own reader has refused it already

    return std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (file.createInputStream().release(), true));
}

LoadedSample::Ptr LoadedSample::decode (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    // Both look at the bytes, not the file name: a format manager tries every reader on a file
    // whose own reader refuses it.
    if (! ChunkSizeCheck::chunksFitInFile (file) || ! VorbisHeaderCheck::headersAreSound (file))
        return nullptr;

    const auto reader = openReader (file, formatManager);

    if (reader == nullptr)
        return nullptr;

    return fromReader (*reader, file);
}

LoadedSample::Ptr LoadedSample::fromReader (juce::AudioFormatReader& reader, const juce::File& file)
{
    if (! canDecode (reader))
        return nullptr;

    const auto frames = framesTheFileCanHold (reader, file);
    const auto channels = (int) reader.numChannels;

    if (frames <= 0 || frames > std::numeric_limits<int>::max())
        return nullptr;

    Ptr sample (new LoadedSample());

    try
    {
        // Zeroed by the allocator (calloc), where frames the reader cannot deliver stay silent;
        // fresh pages come zeroed from the system, so this costs no extra pass over the memory.
        sample->buffer.setSize (channels, (int) frames, false, true);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    reader.read (&sample->buffer, 0, (int) frames, 0, true, true);

    // Only floating-point data can carry such values: integer samples convert to -1..1.
    if (reader.usesFloatingPointData)
        makeSampleValuesPlayable (sample->buffer);

    sample->sampleRate = reader.sampleRate;
    sample->file = file;
    return sample;
}
