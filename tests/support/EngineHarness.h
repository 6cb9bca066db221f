#pragma once

#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

#include <utility>
#include <vector>

// Small helpers for driving a pad or the processor the way the host does.
namespace harness
{
    // Writes `buffer` as <name> in `folder` and loads it into `pad`; returns the file.
    juce::File loadInto (DrumPad& pad, juce::AudioFormatManager& formats, const fixtures::TempFolder& folder,
                         const juce::String& name, const juce::AudioBuffer<float>& buffer, double fileRate = 44100.0);

    // A MIDI buffer from (frame, message) pairs.
    juce::MidiBuffer midi (const std::vector<std::pair<int, juce::MidiMessage>>& events);

    // One processor block into a fresh buffer; the MIDI buffer is left as the processor leaves it.
    juce::AudioBuffer<float> renderBlock (KovaltoProcessor& processor, int channels, int frames, juce::MidiBuffer& midi);
    juce::AudioBuffer<float> renderBlock (KovaltoProcessor& processor, int channels, int frames);

    // The main pair of `frames` frames played block by block as a host would, with every event of
    // `midi` (frames counted from the start) at its frame.
    juce::AudioBuffer<float> renderMainPair (KovaltoProcessor& processor, int frames, int blockSize, const juce::MidiBuffer& midi);

    // One pad block added into a fresh silent buffer.
    juce::AudioBuffer<float> renderPad (DrumPad& pad, int frames, int channels = 2);

    // Frame of the first sample whose magnitude exceeds `threshold`, or -1.
    int firstSoundingFrame (const juce::AudioBuffer<float>& buffer, int channel, float threshold = 0.0f);

    // Peak magnitude of each channel, in channel order.
    std::vector<float> channelPeaks (const juce::AudioBuffer<float>& buffer);
}
