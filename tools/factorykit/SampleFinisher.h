#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Turns a raw synthesized hit into a sample file's content: no DC, the silent end trimmed, a
// fade-in short enough to keep the attack and a fade-out so the file never ends on a jump, and
// the peak normalized.
class SampleFinisher
{
public:
    static constexpr double peakDecibels = -1.0;

    static juce::AudioBuffer<float> finish (std::vector<double> raw, double sampleRate);
};
