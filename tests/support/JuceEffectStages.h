#pragma once

#include "pad/PadEffectSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The pad's four insert stages done the plain way, straight through JUCE's processors and
// std::tanh: the sound the tuned pad chain is held to, and the cost it is measured against.
// Settings are expected inside the knobs' ranges.
class JuceEffectStages
{
public:
    JuceEffectStages (double sampleRate, int maximumBlockSize);

    // Frames [0, numSamples) of both channels, in place.
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& settings);

private:
    double sampleRate;
    juce::dsp::IIR::Filter<float> eq[2][3];
    juce::dsp::Compressor<float> compressor;
    juce::Reverb reverb;
};
