#include "LoadedSample.h"

#include <cmath>
#include <limits>
#include <new>

namespace
{
    // Uncompressed formats cannot hold more frames than their bytes allow; a damaged header that
    // claims more would otherwise make us allocate gigabytes of silence.
    juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto format = reader.getFormatName();
        const bool uncompressed = format.startsWithIgnoreCase ("WAV") || format.startsWithIgnoreCase ("AIFF");

        if (! uncompressed || ! file.existsAsFile() || reader.bitsPerSample <= 0)
            return reader.lengthInSamples;

        const auto bytesPerFrame = (juce::int64) reader.numChannels * juce::jmax (1, (int) reader.bitsPerSample / 8);
        return juce::jmin (reader.lengthInSamples, file.getSize() / juce::jmax ((juce::int64) 1, bytesPerFrame));
    }

    void replaceNonFiniteWithSilence (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (data[i]))
                    data[i] = 0.0f;
        }
    }
}

LoadedSample::Ptr LoadedSample::decode (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr)
        return nullptr;

    return fromReader (*reader, file);
}

LoadedSample::Ptr LoadedSample::fromReader (juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto frames = framesTheFileCanHold (reader, file);
    const auto channels = (int) reader.numChannels;

    if (channels <= 0 || frames <= 0 || frames > std::numeric_limits<int>::max() || reader.sampleRate <= 0.0)
        return nullptr;

    Ptr sample (new LoadedSample());

    try
    {
        sample->buffer.setSize (channels, (int) frames);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    sample->buffer.clear();
    reader.read (&sample->buffer, 0, (int) frames, 0, true, true);

    // A single NaN in a sample would silence the whole mix downstream.
    replaceNonFiniteWithSilence (sample->buffer);

    sample->sampleRate = reader.sampleRate;
    sample->file = file;
    return sample;
}
