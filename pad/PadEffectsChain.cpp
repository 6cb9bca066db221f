#include "PadEffectsChain.h"

#include "FastMath.h"

#include <cmath>

namespace
{
    // Smaller than any meter step the effects panel can show.
    constexpr float meterSnapDb = 0.001f;

    float finiteWithin (float value, float fallback, float low, float high) noexcept
    {
        return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
    }

    // Every setting brought into a range where each stage stays stable and finite. The ranges
    // reach beyond every knob, so only values nothing in the editor can produce are changed.
    PadEffectSettings sanitised (const PadEffectSettings& in) noexcept
    {
        const PadEffectSettings defaults;
        PadEffectSettings s = in;
        s.distortionDrive = finiteWithin (in.distortionDrive, defaults.distortionDrive, 0.0f, 1.0f);
        s.distortionMix = finiteWithin (in.distortionMix, defaults.distortionMix, 0.0f, 1.0f);
        s.eqLowGain = finiteWithin (in.eqLowGain, defaults.eqLowGain, -24.0f, 24.0f);
        s.eqMidGain = finiteWithin (in.eqMidGain, defaults.eqMidGain, -24.0f, 24.0f);
        s.eqHighGain = finiteWithin (in.eqHighGain, defaults.eqHighGain, -24.0f, 24.0f);
        s.compressorThreshold = finiteWithin (in.compressorThreshold, defaults.compressorThreshold, -100.0f, 24.0f);
        s.compressorRatio = finiteWithin (in.compressorRatio, defaults.compressorRatio, 1.0f, 100.0f);
        s.reverbSize = finiteWithin (in.reverbSize, defaults.reverbSize, 0.0f, 1.0f);
        s.reverbDecay = finiteWithin (in.reverbDecay, defaults.reverbDecay, 0.0f, 1.0f);
        return s;
    }

    // The meter shows a negative dB value; tiny magnitudes become an exact 0.
    void storeMeter (std::atomic<float>& meter, float magnitude) noexcept
    {
        meter.store (magnitude < meterSnapDb ? 0.0f : -magnitude);
    }

    bool allFinite (const float* data, int numSamples) noexcept
    {
        bool finite = true;
        for (int i = 0; i < numSamples; ++i)
            finite = finite && std::isfinite (data[i]);
        return finite;
    }
}

PadEffectsChain::PadEffectsChain()
{
    prepare (sampleRate, 512);
}

void PadEffectsChain::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;

    compressor.prepare (sampleRate);

    // Start the reverb's parameter smoothing from the pad defaults rather than the framework's.
    reverb.setParameters (reverbParameters (PadEffectSettings {}.reverbSize, PadEffectSettings {}.reverbDecay));
    reverb.prepare (sampleRate);

    // State only; the coefficients stay and are redesigned on the next EQ block if the rate moved.
    eq.reset();
}

bool PadEffectsChain::anyStageOn (const PadEffectSettings& s) noexcept
{
    return s.distortionEnabled || s.eqEnabled || s.compressorEnabled || s.reverbEnabled;
}

void PadEffectsChain::process (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& settings,
                               std::atomic<float>& compressorGainReduction) noexcept
{
    // Tails decay through the denormal range; a pad may render on a thread that left it slow.
    juce::ScopedNoDenormals noDenormals;

    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (numSamples <= 0 || buffer.getNumChannels() < 2)
        return;

    const auto s = sanitised (settings);
    bool anyStageRan = false;

    if (s.distortionEnabled && s.distortionDrive > distortionThreshold && s.distortionMix > distortionThreshold)
    {
        applyDistortion (buffer, numSamples, s.distortionDrive, s.distortionMix);
        anyStageRan = true;
    }

    if (s.eqEnabled
        && (std::abs (s.eqLowGain) > eqThresholdDb || std::abs (s.eqMidGain) > eqThresholdDb
            || std::abs (s.eqHighGain) > eqThresholdDb))
    {
        applyEq (buffer, numSamples, s);
        anyStageRan = true;
    }

    if (s.compressorEnabled)
    {
        applyCompressor (buffer, numSamples, s, compressorGainReduction);
        anyStageRan = true;
    }
    else
    {
        storeMeter (compressorGainReduction, 0.9f * std::abs (compressorGainReduction.load()));
    }

    if (s.reverbEnabled && (s.reverbSize > reverbThreshold || s.reverbDecay > reverbThreshold))
    {
        applyReverb (buffer, numSamples, s);
        anyStageRan = true;
    }

    // Last line of defence: one bad block must not leave NaN circulating in the reverb for good.
    if (anyStageRan
        && ! (allFinite (buffer.getReadPointer (0), numSamples) && allFinite (buffer.getReadPointer (1), numSamples)))
    {
        buffer.clear (0, numSamples);
        reset();
    }
}

//==============================================================================
void PadEffectsChain::applyDistortion (juce::AudioBuffer<float>& buffer, int numSamples, float drive, float mix) noexcept
{
    const float k = 1.0f + 20.0f * drive;
    const float wet = mix / std::tanh (k); // the division maps a full-scale 1 to 1
    const float dry = 1.0f - mix;

    for (int c = 0; c < 2; ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            data[i] = fastmath::tanh (k * data[i]) * wet + dry * data[i];
    }
}

void PadEffectsChain::applyEq (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& s) noexcept
{
    updateEqDesign (s);
    eq.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
}

void PadEffectsChain::updateEqDesign (const PadEffectSettings& s) noexcept
{
    if (eqDesign.valid && eqDesign.low == s.eqLowGain && eqDesign.mid == s.eqMidGain
        && eqDesign.high == s.eqHighGain && eqDesign.sampleRate == sampleRate)
        return;

    // Below about 10 kHz the high shelf would sit above Nyquist, where the design breaks down.
    const auto below = [this] (float frequency) { return juce::jmin (frequency, (float) (0.49 * sampleRate)); };
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;

    eq.setDesigns ({ Design::makeLowShelf (sampleRate, below (eqLowFrequency), eqLowQ,
                                           juce::Decibels::decibelsToGain (s.eqLowGain)),
                     Design::makePeakFilter (sampleRate, below (eqMidFrequency), eqMidQ,
                                             juce::Decibels::decibelsToGain (s.eqMidGain)),
                     Design::makeHighShelf (sampleRate, below (eqHighFrequency), eqHighQ,
                                            juce::Decibels::decibelsToGain (s.eqHighGain)) });

    eqDesign = { s.eqLowGain, s.eqMidGain, s.eqHighGain, sampleRate, true };
}

void PadEffectsChain::applyCompressor (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& s,
                                       std::atomic<float>& compressorGainReduction) noexcept
{
    // The meter is a static estimate from the block's peak, smoothed: quick to rise, slow to fall.
    const float peak = juce::jmax (buffer.getMagnitude (0, 0, numSamples), buffer.getMagnitude (1, 0, numSamples));
    const float level = juce::Decibels::gainToDecibels (peak, meterFloorDb);
    const float reduction = (level > s.compressorThreshold && s.compressorRatio > 1.0f)
                                ? (1.0f - 1.0f / s.compressorRatio) * (level - s.compressorThreshold)
                                : 0.0f;
    const float previous = std::abs (compressorGainReduction.load());

    storeMeter (compressorGainReduction, reduction > previous ? 0.7f * reduction + 0.3f * previous
                                                              : 0.92f * previous + 0.08f * reduction);

    compressor.setParameters (s.compressorThreshold, s.compressorRatio, compressorAttackMs, compressorReleaseMs);
    compressor.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
}

void PadEffectsChain::applyReverb (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& s) noexcept
{
    reverb.setParameters (reverbParameters (s.reverbSize, s.reverbDecay));
    reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
}

double PadEffectsChain::reverbRingSeconds (float size) noexcept
{
    // The room's longest comb filter (1617 + 23 frames at 44.1 kHz, scaled with the rate) feeds
    // back 0.28 x room + 0.7; its damping only takes highs away sooner, so the lows set the ring.
    constexpr double longestCombSeconds = (1617.0 + 23.0) / 44100.0;
    const double feedback = 0.28 * (double) juce::jlimit (0.0f, 1.0f, size) + 0.7;
    return longestCombSeconds * std::log (1000.0) / -std::log (feedback);
}

juce::Reverb::Parameters PadEffectsChain::reverbParameters (float size, float decay) noexcept
{
    // Size sets both the room and the wet share; Decay is the inverse of the damping.
    juce::Reverb::Parameters p;
    p.roomSize = size;
    p.damping = 1.0f - decay;
    p.wetLevel = 0.5f * size;
    // juce::Reverb scales the dry level by 2: 0.5 passes the dry signal at unity, so switching the
    // reverb on adds the room instead of making the hit 6 dB louder.
    p.dryLevel = 0.5f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}

void PadEffectsChain::reset() noexcept
{
    eq.reset();
    compressor.reset();
    reverb.reset();
}
