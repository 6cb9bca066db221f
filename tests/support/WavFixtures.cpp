/*
 * Fills float buffers from per-frame functions and writes them to disk as audio files. Every
 * generator goes through makeBuffer and writeWav goes through writeAudio, so one loop sets samples
 * and one path writes files. Files placed in a TempFolder vanish with it, so it must outlive their
 * use.
 */
#include "WavFixtures.h"

namespace fixtures
{
    TempFolder::TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("kovalto-test-" + juce::String::toHexString (juce::Random().nextInt64()).paddedLeft ('0', 16), "", false))
    {
        // Test programs run in parallel: a name picked only as "not there yet" could be picked by
        // two of them at once, and the first to finish would delete the other's files.
        folder.createDirectory();
    }

    TempFolder::~TempFolder()
    {
        folder.deleteRecursively();
    }

    juce::File writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                           double sampleRate, int bitsPerSample)
    {
        // JUCE opens an output stream at the end of an existing file, so old contents would stay
        // in front of the new header.
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        jassert (stream != nullptr);

        // The unique_ptr keeps the stream during this call, because a format that cannot write
        // these settings returns null without taking it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0));
        jassert (writer != nullptr);
        stream.release(); // the writer owns it now

        // The writer is destroyed on return, which completes the header, so the caller gets a
        // finished file.
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
    {
        juce::WavAudioFormat wav;
        return writeAudio (wav, file, buffer, sampleRate, bitsPerSample);
    }

    juce::AudioBuffer<float> makeBuffer (int channels, int frames, const std::function<float (int)>& generator)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        // The generator runs afresh for each channel from frame 0, so one that keeps state would
        // give channels that differ.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, generator (i));
        return buffer;
    }

    juce::AudioBuffer<float> constant (int channels, int frames, float value)
    {
        return makeBuffer (channels, frames, [value] (int) { return value; });
    }

    juce::AudioBuffer<float> decayingSine (int channels, int frames, float level, float decay, float radiansPerFrame)
    {
        // Frame 0 is zero whatever the level, since sin(0) is 0. With decay 4 and 1000 frames,
        // frame 500 is scaled by e^-2, about 0.135.
        return makeBuffer (channels, frames, [=] (int i) {
            return level * std::exp (-decay * (float) i / (float) frames) * std::sin (radiansPerFrame * (float) i);
        });
    }

    juce::AudioBuffer<float> click (int channels, int frames)
    {
        return makeBuffer (channels, frames, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
    }
}
