#pragma once

#include "PadCompressor.h"
#include "PadEffectSettings.h"
#include "PadEqualiser.h"
#include "PadReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// A pad's insert chain: distortion, three-band EQ, compressor, reverb, in that order, on the
// pad's two-channel work buffer. Each stage keeps its state from block to block (also while it is
// switched off) until the next prepare().
class PadEffectsChain
{
public:
    // Ready at 44.1 kHz from the start, so a pad that renders before the host prepares it is safe.
    PadEffectsChain();

    // Message/host thread, audio stopped: sizes and clears every stage for the new rate.
    void prepare (double sampleRate, int maximumBlockSize);

    // True when some stage is switched on, so the chain may still ring after the voice ends.
    static bool anyStageOn (const PadEffectSettings& settings) noexcept;

    // Clears every stage's state (delay lines, envelopes, filter memories): the chain falls
    // silent at once. Audio thread; allocates nothing.
    void reset() noexcept;

    // How long the reverb at this Size rings after its input stops until it is 60 dB down.
    static double reverbRingSeconds (float size) noexcept;

    // Processes frames [0, numSamples) of both channels in place and updates the gain-reduction
    // meter value. Audio thread; allocates nothing.
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& settings,
                  std::atomic<float>& compressorGainReduction) noexcept;

    //==== Stage constants ====
    static constexpr float distortionThreshold = 0.001f;   // drive and mix must both exceed it
    static constexpr float eqThresholdDb = 0.1f;           // some band must exceed it in magnitude
    static constexpr float eqLowFrequency = 200.0f, eqLowQ = 0.707f;
    static constexpr float eqMidFrequency = 1000.0f, eqMidQ = 1.0f;
    static constexpr float eqHighFrequency = 5000.0f, eqHighQ = 0.707f;
    static constexpr float compressorAttackMs = 10.0f, compressorReleaseMs = 100.0f;
    static constexpr float meterFloorDb = -80.0f;
    static constexpr float reverbThreshold = 0.01f;        // size or decay must exceed it

private:
    void applyDistortion (juce::AudioBuffer<float>& buffer, int numSamples, float drive, float mix) noexcept;
    void applyEq (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& settings) noexcept;
    void updateEqDesign (const PadEffectSettings& settings) noexcept;
    void applyCompressor (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& settings,
                          std::atomic<float>& compressorGainReduction) noexcept;
    void applyReverb (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& settings) noexcept;

    static juce::Reverb::Parameters reverbParameters (float size, float decay) noexcept;

    double sampleRate = 44100.0;

    PadEqualiser eq;
    PadCompressor compressor;
    PadReverb reverb;

    // What the EQ coefficients were last designed for; a change of any of these redesigns them.
    struct EqDesign
    {
        float low = 0.0f, mid = 0.0f, high = 0.0f;
        double sampleRate = 0.0;
        bool valid = false;
    };
    EqDesign eqDesign;

    JUCE_DECLARE_NON_COPYABLE (PadEffectsChain)
};
