/*
 * Runs distortion, three-band EQ, compression and reverb in that order, each in place on the
 * output of the one before. A stage that is switched off, or whose controls are close to neutral,
 * is skipped. Filter, compressor and reverb state carries over from one block to the next, so an
 * instance must follow a single signal with its blocks in order. Settings are read afresh on each
 * call.
 */
#include "JuceEffectStages.h"

#include <cmath>

namespace
{
    juce::Reverb::Parameters reverbParameters (float size, float decay)
    {
        juce::Reverb::Parameters p;
        p.roomSize = size;
        // Decay runs against damping: a decay of 0.8 gives a damping of 0.2, so longer tails also
        // stay brighter.
        p.damping = 1.0f - decay;
        p.wetLevel = 0.5f * size;
        p.dryLevel = 0.5f; // juce::Reverb doubles it: unity dry
        p.width = 1.0f;
        p.freezeMode = 0.0f;
        return p;
    }
}

JuceEffectStages::JuceEffectStages (double rate, int maximumBlockSize) : sampleRate (rate)
{
    // Each filter gets its own coefficient object, since process() writes through these pointers.
    // The starting values pass the signal unchanged.
    for (auto& channel : eq)
        for (auto& band : channel)
            band.coefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

    // Two channels, because processSample() keeps a separate envelope for each channel index.
    compressor.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, 2 });
    compressor.reset();

    // Parameters go in before the sample rate, because setting the rate makes the reverb's
    // smoothed levels jump to their targets; the other way round they would glide there during the
    // first block.
    const PadEffectSettings defaults;
    reverb.setParameters (reverbParameters (defaults.reverbSize, defaults.reverbDecay));
    reverb.setSampleRate (sampleRate);
    reverb.reset();
}

void JuceEffectStages::process (juce::AudioBuffer<float>& buffer, int numSamples, const PadEffectSettings& s)
{
    juce::ScopedNoDenormals noDenormals;

    if (s.distortionEnabled && s.distortionDrive > 0.001f && s.distortionMix > 0.001f)
    {
        const float k = 1.0f + 20.0f * s.distortionDrive;
        // Dividing by tanh(k) keeps full scale at full scale: an input of 1 gives mix + (1 - mix)
        // = 1 whatever the drive. k is above 1 here, so the divisor is never zero.
        const float wet = s.distortionMix / std::tanh (k), dry = 1.0f - s.distortionMix;
        for (int c = 0; c < 2; ++c)
        {
            float* data = buffer.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                data[i] = std::tanh (k * data[i]) * wet + dry * data[i];
        }
    }

    // Gains within 0.1 dB of flat in all three bands skip the stage, and the filters keep their
    // old history meanwhile.
    if (s.eqEnabled
        && (std::abs (s.eqLowGain) > 0.1f || std::abs (s.eqMidGain) > 0.1f || std::abs (s.eqHighGain) > 0.1f))
    {
        // Keeps the corner frequencies below half the sample rate, where the designs are valid: at
        // 8000 Hz the 5000 Hz shelf moves to 3920 Hz.
        const auto below = [this] (float frequency) { return juce::jmin (frequency, (float) (0.49 * sampleRate)); };
        using Design = juce::dsp::IIR::ArrayCoefficients<float>;
        const std::array<float, 6> designs[3] = {
            Design::makeLowShelf (sampleRate, below (200.0f), 0.707f, juce::Decibels::decibelsToGain (s.eqLowGain)),
            Design::makePeakFilter (sampleRate, below (1000.0f), 1.0f, juce::Decibels::decibelsToGain (s.eqMidGain)),
            Design::makeHighShelf (sampleRate, below (5000.0f), 0.707f, juce::Decibels::decibelsToGain (s.eqHighGain))
        };

        for (int c = 0; c < 2; ++c)
        {
            float* channel = buffer.getWritePointer (c);
            juce::dsp::AudioBlock<float> block (&channel, 1, (size_t) numSamples);
            // The bands run in series. Only the coefficient values are replaced, so each filter's
            // history survives and consecutive blocks join up.
            for (int band = 0; band < 3; ++band)
            {
                *eq[c][band].coefficients = designs[band];
                eq[c][band].process (juce::dsp::ProcessContextReplacing<float> (block));
            }
        }
    }

    if (s.compressorEnabled)
    {
        compressor.setThreshold (s.compressorThreshold);
        compressor.setRatio (s.compressorRatio);
        // Attack and release are fixed, in milliseconds.
        compressor.setAttack (10.0f);
        compressor.setRelease (100.0f);
        for (int c = 0; c < 2; ++c)
        {
            float* data = buffer.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                data[i] = compressor.processSample (c, data[i]);
        }
    }

    if (s.reverbEnabled && (s.reverbSize > 0.01f || s.reverbDecay > 0.01f))
    {
        reverb.setParameters (reverbParameters (s.reverbSize, s.reverbDecay));
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    }
}
