#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

// Small audio files written by the tests themselves into a temporary folder.
namespace fixtures
{
    // A folder under the system temp directory, deleted with the object.
    class TempFolder
    {
    public:
        TempFolder();
        ~TempFolder();

        const juce::File& path() const noexcept { return folder; }
        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    private:
        juce::File folder;
    };

    // Writes `buffer` as a WAV file (float when bitsPerSample is 32); returns the file.
    juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer,
                         double sampleRate = 44100.0, int bitsPerSample = 24);

    // Writes `buffer` in any format JUCE can write (FLAC, AIFF...); returns the file.
    juce::File writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                           double sampleRate = 44100.0, int bitsPerSample = 24);

    // A buffer of `frames` frames whose every channel holds generator(frame).
    juce::AudioBuffer<float> makeBuffer (int channels, int frames, const std::function<float (int)>& generator);

    // A constant-value buffer, handy for checking gains exactly.
    juce::AudioBuffer<float> constant (int channels, int frames, float value);

    // One frame at 1.0 followed by silence: shows where a sound starts.
    juce::AudioBuffer<float> click (int channels, int frames);

    // A drum-like hit: a sine of `radiansPerFrame` starting at `level` and decaying by e^-decay
    // over its length, short enough that a render hears it start, change pitch and end.
    juce::AudioBuffer<float> decayingSine (int channels, int frames, float level, float decay, float radiansPerFrame);
}
