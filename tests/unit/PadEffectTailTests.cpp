#include "pad/DrumPad.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 64; // small host blocks: the reverb's first echo is many blocks away
    constexpr float marker = 0.25f;

    // A one-shot pad holding a 32-frame burst, rendered alone block by block.
    struct TailRig
    {
        fixtures::TempFolder folder;
        juce::AudioFormatManager formats;
        DrumPad pad;

        TailRig()
        {
            formats.registerBasicFormats();
            pad.prepareToPlay (rate, blockSize);
            EXPECT_TRUE (pad.loadSample (fixtures::writeWav (folder.file ("burst.wav"), fixtures::constant (1, 32, 0.5f), rate, 32),
                                         formats));
            pad.attack = 0.0f;
        }

        // Renders one block onto a buffer holding `marker`; returns what the pad added.
        juce::AudioBuffer<float> block()
        {
            juce::AudioBuffer<float> out (2, blockSize);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (out.getWritePointer (c), marker, blockSize);
            pad.renderNextBlock (out, 0, blockSize);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::add (out.getWritePointer (c), -marker, blockSize);
            return out;
        }

        bool addsNothing()
        {
            return block().getMagnitude (0, blockSize) == 0.0f;
        }

        // Renders `count` blocks; returns how many of them came before the last one that added
        // anything (silent gaps before a late echo included).
        int soundingBlocks (int count)
        {
            int sounding = 0;
            for (int n = 0; n < count; ++n)
                if (! addsNothing())
                    sounding = n + 1;
            return sounding;
        }
    };

    int blocksFor (double seconds)
    {
        return (int) std::ceil (seconds * rate / blockSize);
    }
}

TEST (PadEffectTail, EffectsRingOutAfterAOneShotVoiceEndsAndThenStop)
{
    struct Case
    {
        const char* what;
        std::function<void (DrumPad&)> setUp;
        int minimumBlocks, maximumBlocks; // tail blocks that still add something
    };

    const Case cases[] = {
        { "no effect on: nothing after the voice ends", [] (DrumPad&) {}, 0, 0 },
        { "distortion only: nothing audible after the voice",
          [] (DrumPad& p) { p.distortionEnabled = true; p.distortionDrive = p.distortionMix = 0.5f; }, 0, 0 },
        { "reverb: rings for well over half a second, stops within a few seconds",
          [] (DrumPad& p) { p.reverbEnabled = true; p.reverbSize = 0.8f; p.reverbDecay = 0.5f; },
          blocksFor (0.5), blocksFor (10.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TailRig rig;
        c.setUp (rig.pad);
        rig.pad.trigger (1.0f);

        EXPECT_GT (rig.block().getMagnitude (0, blockSize), 0.1f);
        EXPECT_FALSE (rig.pad.playing.load()); // the burst ended inside the first block

        // Rendered far past the end: once stopped, it stays stopped.
        const int tailBlocks = rig.soundingBlocks (blocksFor (20.0));
        EXPECT_GE (tailBlocks, c.minimumBlocks);
        EXPECT_LE (tailBlocks, c.maximumBlocks);
    }
}

TEST (PadEffectTail, ReverbEchoArrivingAfterManySmallBlocksIsHeard)
{
    TailRig rig;
    rig.pad.reverbEnabled = true;
    rig.pad.reverbSize = 0.8f;
    rig.pad.trigger (1.0f);
    rig.block();

    // The dry burst is over and the first echo is ~25 ms away: silent blocks in between must
    // not end the tail.
    float loudest = 0.0f;
    for (int n = 0; n < blocksFor (0.1); ++n)
        loudest = std::max (loudest, rig.block().getMagnitude (0, blockSize));

    EXPECT_GT (loudest, 1.0e-3f);
}

TEST (PadEffectTail, ResetEndsTheTailAndARetriggerPlaysOverIt)
{
    TailRig rig;
    rig.pad.reverbEnabled = true;
    rig.pad.reverbSize = 0.8f;
    rig.pad.trigger (1.0f);
    for (int n = 0; n < blocksFor (0.1); ++n)
        rig.block();

    rig.pad.trigger (1.0f); // during the tail: a new hit at full level, the tail goes on after it
    EXPECT_GT (rig.block().getMagnitude (0, blockSize), 0.5f * 0.7f); // the 0.5 burst through the centre pan
    EXPECT_GT (rig.soundingBlocks (blocksFor (12.0)), blocksFor (0.5));

    rig.pad.trigger (1.0f);
    for (int n = 0; n < blocksFor (0.1); ++n)
        rig.block();
    rig.pad.reset();
    EXPECT_TRUE (rig.addsNothing());
}

TEST (PadEffectTail, GainReductionMeterFallsBackOnceThePadIsIdle)
{
    TailRig rig;
    rig.pad.compressorEnabled = true;
    rig.pad.compressorThreshold = -30.0f;
    rig.pad.trigger (1.0f);
    rig.block();
    EXPECT_LT (rig.pad.compressorGainReduction.load(), -5.0f);

    // While the chain still runs on silence the compressor's own meter falls by 0.92 a block;
    // once the tail has ended the idle pad lets it fall by 0.9.
    std::vector<float> ratios;
    float previous = rig.pad.compressorGainReduction.load();
    for (int n = 0; n < blocksFor (0.05) + 10; ++n)
    {
        rig.block();
        const float now = rig.pad.compressorGainReduction.load();
        ratios.push_back (now / previous);
        previous = now;
    }

    EXPECT_NEAR (ratios.front(), 0.92f, 1.0e-4f);
    EXPECT_NEAR (ratios.back(), 0.9f, 1.0e-4f);
    const auto firstIdle = std::find_if (ratios.begin(), ratios.end(), [] (float r) { return std::abs (r - 0.9f) < 1.0e-4f; });
    EXPECT_LE (firstIdle - ratios.begin(), blocksFor (0.05) + 1);
    EXPECT_TRUE (std::all_of (firstIdle, ratios.end(), [] (float r) { return std::abs (r - 0.9f) < 1.0e-4f; }));

    for (int n = 0; n < 200; ++n)
        rig.block();
    EXPECT_EQ (rig.pad.compressorGainReduction.load(), 0.0f);
}
