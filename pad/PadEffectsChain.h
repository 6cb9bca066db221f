#pragma once

#include "PadEffectSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A pad's insert chain: distortion, three-band EQ, compressor, reverb, in that order, on the
// pad's two-channel work buffer.
class PadEffectsChain
{
public:
    void prepare (double sampleRate, int maximumBlockSize);

    // True when some stage is switched on, so the chain may still ring after the voice ends.
    static bool anyStageOn (const PadEffectSettings& settings) noexcept;

    // Processes frames [0, numSamples) of both channels in place and updates the gain-reduction
    // meter value. Audio thread; allocates nothing.
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& settings,
                  std::atomic<float>& compressorGainReduction) noexcept;
};
