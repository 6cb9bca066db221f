/*
 * Plays one four-second stereo signal through PadEffectsChain and through JuceEffectStages side by
 * side and compares the two outputs sample by sample. Each case is a function from block number to
 * settings, so a knob can hold still, sweep or switch between blocks. Both processors carry state
 * from block to block, so each case builds a fresh pair and has to feed both the same blocks with
 * the same settings in the same order.
 */
#include "pad/PadEffectsChain.h"
#include "support/JuceEffectStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The tuned chain against the same four stages run plainly through JUCE: every sample within
// 1e-4, over hits, silences and tails, with knobs moving between blocks and blocks of odd sizes.

namespace
{
    constexpr double rate = 44100.0;

    // Decaying noise hits of rising level (the last ones overdriven) with silence between them,
    // different on the two channels.
    juce::AudioBuffer<float> hits (int frames)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        buffer.clear();
        // The fixed seed gives the same noise on each run, so a failing frame number can be
        // reproduced.
        juce::Random random (7);
        const int hitEvery = 9000, hitLength = 6000;

        for (int start = 0, n = 0; start < frames; start += hitEvery, ++n)
        {
            // Over four seconds n runs from 0 to 19. The level passes full scale at the fourth
            // hit, 0.1 + 0.35 * 3 = 1.15, and ends at 6.75. A hit's 6000 frames leave 3000 silent
            // ones for tails before the next hit.
            const float level = 0.1f + 0.35f * (float) n;
            for (int i = 0; i < hitLength && start + i < frames; ++i)
            {
                const float envelope = level * std::exp (-6.0f * (float) i / (float) hitLength);
                buffer.setSample (0, start + i, envelope * (2.0f * random.nextFloat() - 1.0f));
                buffer.setSample (1, start + i, envelope * std::sin (0.05f * (float) i));
            }
        }
        return buffer;
    }

    PadEffectSettings allOn()
    {
        PadEffectSettings s;
        s.distortionEnabled = s.eqEnabled = s.compressorEnabled = s.reverbEnabled = true;
        s.distortionDrive = 0.5f;
        s.distortionMix = 0.5f;
        s.eqLowGain = 3.0f;
        s.eqMidGain = -3.0f;
        s.eqHighGain = 3.0f;
        s.compressorThreshold = -20.0f;
        s.reverbSize = 0.5f;
        return s;
    }

    using Knobs = std::function<PadEffectSettings (int block)>;
}

TEST (PadEffectsChainReference, SoundsLikeJuceStagesRunPlainly)
{
    struct Case
    {
        const char* what;
        Knobs knobs;
    };

    const auto only = [] (auto change) {
        // The change is applied to default settings, so stages a case does not name keep their
        // defaults. It is captured by value because the returned function outlives this call.
        return [change] (int) { PadEffectSettings s; change (s); return s; };
    };

    const Case cases[] = {
        { "distortion, full drive", only ([] (auto& s) { s.distortionEnabled = true; s.distortionDrive = 1.0f; s.distortionMix = 1.0f; }) },
        { "distortion, light and half mixed", only ([] (auto& s) { s.distortionEnabled = true; s.distortionDrive = 0.05f; s.distortionMix = 0.5f; }) },
        { "EQ, all bands", only ([] (auto& s) { s.eqEnabled = true; s.eqLowGain = 12.0f; s.eqMidGain = -9.0f; s.eqHighGain = 6.0f; }) },
        { "compressor, hard", only ([] (auto& s) { s.compressorEnabled = true; s.compressorThreshold = -40.0f; s.compressorRatio = 20.0f; }) },
        { "compressor, gentle", only ([] (auto& s) { s.compressorEnabled = true; s.compressorThreshold = -6.0f; s.compressorRatio = 1.5f; }) },
        { "reverb, large and bright", only ([] (auto& s) { s.reverbEnabled = true; s.reverbSize = 1.0f; s.reverbDecay = 1.0f; }) },
        { "reverb, small and dark", only ([] (auto& s) { s.reverbEnabled = true; s.reverbSize = 0.1f; s.reverbDecay = 0.0f; }) },
        { "all four", [] (int) { return allOn(); } },
        { "all four, every knob moving", [] (int block) {
              auto s = allOn();
              // t swings within 0..1, one cycle in about 21 blocks. At t = 1 the threshold is -60
              // dB and the ratio 11; at t = 0 they are 0 dB and 1.
              const float t = 0.5f + 0.5f * std::sin (0.3f * (float) block);
              s.distortionDrive = t;
              s.distortionMix = 1.0f - 0.5f * t;
              s.eqLowGain = -12.0f + 24.0f * t;
              s.eqHighGain = 12.0f - 24.0f * t;
              s.compressorThreshold = -60.0f * t;
              s.compressorRatio = 1.0f + 10.0f * t;
              s.reverbSize = t;
              s.reverbDecay = 1.0f - t;
              return s; } },
        { "stages switching on and off", [] (int block) {
              auto s = allOn();
              // The periods 3, 4, 5 and 7 share no factor, so the pattern repeats only after 420
              // blocks. The input makes 645 blocks, so all sixteen on/off combinations occur.
              s.distortionEnabled = block % 3 == 0;
              s.eqEnabled = block % 4 < 2;
              s.compressorEnabled = block % 5 != 0;
              s.reverbEnabled = block % 7 < 5;
              return s; } },
    };

    // No size may exceed the 512 frames that prepare and the two work buffers are given.
    const int blockSizes[] = { 512, 1, 64, 300, 512, 17, 511 };
    const auto input = hits (4 * 44100);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadEffectsChain chain;
        chain.prepare (rate, 512);
        std::atomic<float> meter { 0.0f };
        JuceEffectStages reference (rate, 512);

        juce::AudioBuffer<float> tuned (2, 512), plain (2, 512);
        float worst = 0.0f;

        for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
        {
            const int n = juce::jmin (blockSizes[(size_t) block % std::size (blockSizes)], input.getNumSamples() - start);
            for (int ch = 0; ch < 2; ++ch)
            {
                tuned.copyFrom (ch, 0, input, ch, start, n);
                plain.copyFrom (ch, 0, input, ch, start, n);
            }

            const auto settings = c.knobs (block);
            chain.process (tuned, n, settings, meter);
            reference.process (plain, n, settings);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float difference = std::abs (tuned.getSample (ch, i) - plain.getSample (ch, i));
                    worst = juce::jmax (worst, difference);
                    // A failed ASSERT ends the whole test, so later cases do not run. A NaN
                    // difference fails too, since no comparison with NaN holds.
                    ASSERT_LE (difference, 1.0e-4f) << "channel " << ch << " frame " << start + i;
                }
            start += n;
        }

        RecordProperty (c.what, juce::String (worst, 9, true).toStdString());
    }
}
