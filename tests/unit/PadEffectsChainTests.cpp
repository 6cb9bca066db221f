/*
 * Checks PadEffectsChain on its own against formulas, designed filter responses and exact
 * equality. Small helpers build two-channel buffers, and the Chain wrapper prepares a chain and
 * owns the meter that process reads and updates. Filters, compressor, reverb and meter all
 * remember earlier blocks, so most tests make a new Chain per case; those that reuse one do so to
 * see what carries over. Processing is in place, so a test keeps or rebuilds its input whenever it
 * needs it again.
 */
#include "pad/PadEffectsChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 44100.0;

    // A ramp over -1..1 on the left and its mirror on the right, so each channel is checked.
    juce::AudioBuffer<float> ramp (int frames)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            // Needs at least two frames, as it divides by frames - 1. The last frame is exactly 1
            // on the left, which the full-scale distortion check reads: with 201 frames the step
            // is 0.01 and frame 200 gives -1 + 2 * 200 / 200 = 1.
            const float x = -1.0f + 2.0f * (float) i / (float) (frames - 1);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -0.5f * x);
        }
        return buffer;
    }

    juce::AudioBuffer<float> constantBlock (int frames, float value)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, frames);
        return buffer;
    }

    // Ties a prepared chain to the meter it works on. The meter is state as well as output: each
    // block's value is computed from the one left by the block before, so a test can set it
    // beforehand to choose the starting point.
    struct Chain
    {
        PadEffectsChain chain;
        std::atomic<float> meter { 0.0f };

        explicit Chain (double sampleRate = rate, int blockSize = 512) { chain.prepare (sampleRate, blockSize); }

        // A negative count means the whole buffer. A smaller count lets a test leave frames behind
        // the block and see whether they are touched.
        void run (juce::AudioBuffer<float>& buffer, const PadEffectSettings& settings, int numSamples = -1)
        {
            chain.process (buffer, numSamples < 0 ? buffer.getNumSamples() : numSamples, settings, meter);
        }
    };

    // Compares with no tolerance. A failed ASSERT returns only from this helper, not from the
    // calling test, so the cases after it still run.
    void expectIdentical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " frame " << i;
    }
}

//==============================================================================
TEST (PadEffectsChain, StagesThatDoNotRunLeaveTheBlockBitExact)
{
    struct Case
    {
        const char* what;
        PadEffectSettings settings;
    };

    // Starts from default settings, so a case shows just what differs from a new pad.
    auto with = [] (auto change) { PadEffectSettings s; change (s); return s; };

    const Case cases[] = {
        { "all switches off (a new pad)", {} },
        { "everything set but switched off", with ([] (auto& s) {
              s.distortionDrive = s.distortionMix = 1.0f;
              s.eqLowGain = s.eqMidGain = s.eqHighGain = 12.0f;
              s.reverbSize = s.reverbDecay = 1.0f; }) },
        { "distortion on at drive 0 and mix 0", with ([] (auto& s) { s.distortionEnabled = true; }) },
        { "distortion on, drive not above 0.001", with ([] (auto& s) {
              // Drive sits exactly on the limit while mix is at full, so only the drive condition
              // can keep the stage off. The next case swaps the two roles.
              s.distortionEnabled = true; s.distortionDrive = 0.001f; s.distortionMix = 1.0f; }) },
        { "distortion on, mix not above 0.001", with ([] (auto& s) {
              s.distortionEnabled = true; s.distortionDrive = 1.0f; s.distortionMix = 0.001f; }) },
        { "EQ on, every gain inside +-0.1 dB", with ([] (auto& s) {
              // Both signs of the limit are included: 0.1 and -0.1 still count as flat, so the
              // test must change if the comparison becomes inclusive.
              s.eqEnabled = true; s.eqLowGain = 0.1f; s.eqMidGain = -0.1f; s.eqHighGain = 0.05f; }) },
        { "reverb on, size and decay both 0.01", with ([] (auto& s) {
              // The reverb runs when either knob is above 0.01, so both have to sit on the limit
              // for it to stay off.
              s.reverbEnabled = true; s.reverbSize = 0.01f; s.reverbDecay = 0.01f; }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Chain chain;
        const auto input = ramp (256);
        // A deep copy: the chain overwrites buffer, and input stays as the reference.
        auto buffer = input;
        chain.run (buffer, c.settings);
        expectIdentical (buffer, input);
    }
}

TEST (PadEffectsChain, DistortionFollowsTheTanhLawAndBlendsByMix)
{
    struct Case
    {
        float drive, mix;
    };

    for (const auto c : { Case { 1.0f, 1.0f }, Case { 1.0f, 0.5f }, Case { 0.25f, 0.8f }, Case { 0.01f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "drive " << c.drive << " mix " << c.mix);
        PadEffectSettings s;
        s.distortionEnabled = true;
        s.distortionDrive = c.drive;
        s.distortionMix = c.mix;

        Chain chain;
        const auto input = ramp (201);
        auto buffer = input;
        chain.run (buffer, s);

        // Drive 0..1 maps to a steepness of 1..21, and dividing by tanh(k) brings full scale back
        // to 1. For drive 0.25 and mix 0.8, k is 6; x = 0.1 gives tanh(0.6) / tanh(6) = 0.537, and
        // 0.8 * 0.537 + 0.2 * 0.1 is about 0.450.
        const double k = 1.0 + 20.0 * c.drive;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const double x = input.getSample (ch, i);
                const double expected = std::tanh (k * x) / std::tanh (k) * c.mix + (1.0 - c.mix) * x;
                // The expected value is worked out in double, so the tolerance is left almost
                // entirely to the chain's own float error.
                ASSERT_NEAR (buffer.getSample (ch, i), expected, 2.0e-6) << "channel " << ch << " x " << x;
            }

        // Full scale stays full scale, whatever the drive.
        if (c.mix == 1.0f)
        {
            EXPECT_NEAR (buffer.getSample (0, input.getNumSamples() - 1), 1.0f, 1.0e-6f);
        }
    }
}

//==============================================================================
namespace
{
    // The designed response of the three bands at `frequency`, in dB.
    double designedEqResponseDb (double sampleRate, float low, float mid, float high, double frequency)
    {
        using C = juce::dsp::IIR::Coefficients<float>;
        // The bands run in series, so their linear magnitudes multiply, which is the same as
        // adding their dB. The JUCE designers take a linear gain, hence decibelsToGain. The corner
        // frequencies and Q values here are the specification the chain is held to; a change to
        // its bands has to be made here as well.
        const double magnitude = C::makeLowShelf (sampleRate, 200.0f, 0.707f, juce::Decibels::decibelsToGain (low))
                                     ->getMagnitudeForFrequency (frequency, sampleRate)
                                 * C::makePeakFilter (sampleRate, 1000.0f, 1.0f, juce::Decibels::decibelsToGain (mid))
                                       ->getMagnitudeForFrequency (frequency, sampleRate)
                                 * C::makeHighShelf (sampleRate, 5000.0f, 0.707f, juce::Decibels::decibelsToGain (high))
                                       ->getMagnitudeForFrequency (frequency, sampleRate);
        return 20.0 * std::log10 (magnitude);
    }

    // Plays a sine through the chain in 512-frame blocks for half a second and returns the
    // settled gain in dB of each channel, measured as peak over the last 0.2 s.
    std::array<double, 2> measuredGainDb (Chain& chain, const PadEffectSettings& s, double sampleRate, double frequency)
    {
        constexpr float amplitude = 0.25f;
        // At 44.1 kHz this is 22050 frames, measured from frame 13230. The 0.3 s before that let
        // the filters settle, and also let the memory of an earlier call fade when the same chain
        // is measured again.
        const int total = (int) (0.5 * sampleRate), measureFrom = total - (int) (0.2 * sampleRate);
        std::array<double, 2> peak { 0.0, 0.0 };
        juce::AudioBuffer<float> block (2, 512);

        for (int start = 0; start < total; start += 512)
        {
            // The total is not a multiple of 512: at 44.1 kHz the last block has 34 frames.
            // Passing n to run keeps the old samples behind them out of the filters.
            const int n = std::min (512, total - start);
            for (int i = 0; i < n; ++i)
            {
                // The phase comes from the absolute frame number, in double, so the sine has no
                // jump at block borders that would add other frequencies to the measurement.
                const float x = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                              * (start + i) / sampleRate);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            chain.run (block, s, n);

            // A 5 kHz cycle is only 8.82 frames at 44.1 kHz, so a single cycle can miss the crest.
            // Over 0.2 s the samples fall on many different phases, and the largest one comes
            // close to the true peak.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (start + i >= measureFrom)
                        peak[(size_t) c] = std::max (peak[(size_t) c], (double) std::abs (block.getSample (c, i)));
        }

        return { 20.0 * std::log10 (peak[0] / amplitude), 20.0 * std::log10 (peak[1] / amplitude) };
    }
}

TEST (PadEffectsChain, EqMatchesTheDesignedResponseAtEachBand)
{
    struct Gains
    {
        float low, mid, high;
    };

    // The first three sets move one band at a time, the fourth moves all three against each other,
    // and the last lies just outside the 0.1 dB range in which the EQ is skipped.
    for (const auto g : { Gains { 6.0f, 0.0f, 0.0f }, Gains { 0.0f, -9.0f, 0.0f }, Gains { 0.0f, 0.0f, 12.0f },
                          Gains { -12.0f, 12.0f, -6.0f }, Gains { 0.2f, 0.0f, 0.0f } })
    {
        // These are the corner and centre frequencies of the bands. A shelf has reached only half
        // its dB gain at its corner, so +6 dB on the low shelf reads about +3 dB at 200 Hz; that
        // is why the expected value comes from the design and not from the knob.
        for (const double frequency : { 200.0, 1000.0, 5000.0 })
        {
            SCOPED_TRACE (testing::Message() << "gains " << g.low << "/" << g.mid << "/" << g.high << " at " << frequency << " Hz");
            PadEffectSettings s;
            s.eqEnabled = true;
            s.eqLowGain = g.low;
            s.eqMidGain = g.mid;
            s.eqHighGain = g.high;

            Chain chain;
            const auto measured = measuredGainDb (chain, s, rate, frequency);
            const double designed = designedEqResponseDb (rate, g.low, g.mid, g.high, frequency);
            EXPECT_NEAR (measured[0], designed, 0.5);
            EXPECT_NEAR (measured[1], designed, 0.5);
        }
    }
}

TEST (PadEffectsChain, EqFollowsAGainChangeAndANewSampleRate)
{
    PadEffectSettings s;
    s.eqEnabled = true;
    s.eqMidGain = 9.0f;

    // One chain serves all four measurements on purpose: a new one each time could not show that
    // old coefficients are replaced.
    Chain chain;
    EXPECT_NEAR (measuredGainDb (chain, s, rate, 1000.0)[0], designedEqResponseDb (rate, 0, 9, 0, 1000.0), 0.5);

    s.eqMidGain = -9.0f; // the next block must use the new design
    EXPECT_NEAR (measuredGainDb (chain, s, rate, 1000.0)[0], designedEqResponseDb (rate, 0, -9, 0, 1000.0), 0.5);

    // Same gains at another rate: coefficients made for 44.1 kHz would put the bands elsewhere.
    chain.chain.prepare (96000.0, 512);
    s.eqMidGain = 0.0f;
    s.eqHighGain = -9.0f;
    EXPECT_NEAR (measuredGainDb (chain, s, 96000.0, 5000.0)[0], designedEqResponseDb (96000.0, 0, 0, -9, 5000.0), 0.5);
    // No gain changes here, unlike at the 96 kHz step, so the new rate alone has to bring a new
    // design. A chain that redesigns only when a knob moves would fail on this line. 5 kHz is
    // still below half of 22050 Hz.
    chain.chain.prepare (22050.0, 512);
    EXPECT_NEAR (measuredGainDb (chain, s, 22050.0, 5000.0)[0], designedEqResponseDb (22050.0, 0, 0, -9, 5000.0), 0.5);
}

//==============================================================================
TEST (PadEffectsChain, CompressorMeterRisesFastAndFallsSlowly)
{
    struct Case
    {
        const char* what;
        bool enabled;
        float threshold, ratio;
        float peak;           // block peak, linear
        float previous;       // meter before the block
        float expected;       // meter after the block
    };

    // The meter holds reduction as negative dB. A deeper reduction is taken as 0.7 new + 0.3 old,
    // a shallower one as 0.92 old + 0.08 new, and a stage that is off multiplies the old value by
    // 0.9. In the falling case a peak of 0.5 is -6.02 dB, 5.98 over the threshold, so the target
    // is 0.75 * 5.98 = 4.48 and the meter goes from -6.3 to -(5.796 + 0.359) = -6.155.
    const Case cases[] = {
        // 0 dB peak over -12 dB at 4:1 is 9 dB of reduction: 0.7 * 9 from a meter at 0.
        { "rising from 0", true, -12.0f, 4.0f, 1.0f, 0.0f, -6.3f },
        { "rising from -3", true, -12.0f, 4.0f, 1.0f, -3.0f, -(0.7f * 9.0f + 0.3f * 3.0f) },
        { "falling towards a smaller reduction", true, -12.0f, 4.0f, 0.5f, -6.3f,
          -(0.92f * 6.3f + 0.08f * 0.75f * (20.0f * std::log10 (0.5f) + 12.0f)) },
        { "silent block: level -80 dB, no reduction", true, -12.0f, 4.0f, 0.0f, -10.0f, -9.2f },
        { "ratio 1 never reduces", true, -12.0f, 1.0f, 1.0f, -5.0f, -4.6f },
        { "peak at the threshold does not reduce", true, 0.0f, 4.0f, 1.0f, 0.0f, 0.0f },
        { "stage off decays by 0.9", false, -12.0f, 4.0f, 1.0f, -10.0f, -9.0f },
        { "stage off at 0 stays 0", false, -12.0f, 4.0f, 1.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadEffectSettings s;
        s.compressorEnabled = c.enabled;
        s.compressorThreshold = c.threshold;
        s.compressorRatio = c.ratio;

        Chain chain;
        // Set before the run, because the chain smooths from whatever value it finds here.
        chain.meter = c.previous;
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        buffer.setSample (1, 17, -c.peak); // the peak is taken over both channels, by magnitude

        chain.run (buffer, s);
        EXPECT_NEAR (chain.meter.load(), c.expected, 1.0e-4f);
        EXPECT_LE (chain.meter.load(), 0.0f);
    }
}

TEST (PadEffectsChain, CompressorSettlesAtItsStaticCurve)
{
    struct Case
    {
        float threshold, ratio, input, expectedGain;
    };

    // Reduction is the overshoot times (1 - 1 / ratio). In the second case 0.5 is -6.02 dB, 13.98
    // over -20; at 2:1 half of that, 6.99 dB, is removed, a gain of 0.447 and an output of about
    // 0.224.
    const Case cases[] = {
        { -12.0f, 4.0f, 1.0f, std::pow (10.0f, -9.0f / 20.0f) },  // 12 dB over at 4:1 leaves 3 dB over
        { -20.0f, 2.0f, 0.5f, std::pow (10.0f, (-(20.0f * std::log10 (0.5f) + 20.0f) / 2.0f) / 20.0f) },
        { -12.0f, 1.0f, 1.0f, 1.0f },                               // ratio 1: no compression
        { 0.0f, 4.0f, 0.5f, 1.0f },                                 // below the threshold
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "threshold " << c.threshold << " ratio " << c.ratio << " input " << c.input);
        PadEffectSettings s;
        s.compressorEnabled = true;
        s.compressorThreshold = c.threshold;
        s.compressorRatio = c.ratio;

        Chain chain;
        auto buffer = constantBlock (512, c.input);
        for (int block = 0; block < 40; ++block) // ~0.46 s: many attack times
        {
            // Refilled each time because the chain works in place; otherwise it would compress its
            // own output again and never settle on the curve for c.input.
            buffer = constantBlock (512, c.input);
            chain.run (buffer, s);
        }

        // Reads the last frame of the last block, where the envelope has had the longest time to
        // settle.
        EXPECT_NEAR (buffer.getSample (0, 511), c.input * c.expectedGain, 1.0e-3f);
        EXPECT_NEAR (buffer.getSample (1, 511), c.input * c.expectedGain, 1.0e-3f);
    }
}

//==============================================================================
TEST (PadEffectsChain, ReverbRunsWhenSizeOrDecayExceedsTheFloorAndKeepsTheDryAtUnity)
{
    struct Case
    {
        const char* what;
        bool enabled;
        float size, decay;
        bool echoes;
    };

    // Running and being heard are separate: either knob above 0.01 starts the reverb, but the wet
    // level follows size. That is why decay 0.5 is silent with size 0 and audible with size 0.02.
    const Case cases[] = {
        { "both at 0.01", true, 0.01f, 0.01f, false },
        { "switched off", false, 0.8f, 0.8f, false },
        { "size 0, decay 0.5: runs with room 0 and wet 0, so nothing is heard", true, 0.0f, 0.5f, false },
        { "size above the floor", true, 0.3f, 0.0f, true },
        { "decay above the floor with some size", true, 0.02f, 0.5f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadEffectSettings s;
        s.reverbEnabled = c.enabled;
        s.reverbSize = c.size;
        s.reverbDecay = c.decay;

        // The first block is shorter than the shortest echo: only the dry path shows, at unity.
        Chain chain;
        auto buffer = constantBlock (256, 0.25f);
        chain.run (buffer, s);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_FLOAT_EQ (buffer.getSample (ch, i), 0.25f) << "frame " << i;

        // Then silence: a running reverb answers with its room.
        float echo = 0.0f;
        // 20 blocks of 256 frames are about 116 ms, long enough for the first echoes to arrive.
        for (int block = 0; block < 20; ++block)
        {
            auto silence = constantBlock (256, 0.0f);
            chain.run (silence, s);
            echo = std::max (echo, silence.getMagnitude (0, 256));
        }
        // The silent cases are held to exact zero, so even a faint leak from the reverb fails.
        if (c.echoes)
            EXPECT_GT (echo, 1.0e-4f);
        else
            EXPECT_EQ (echo, 0.0f);
    }
}

TEST (PadEffectsChain, ReverbEchoesAfterTheDrySoundAndDecays)
{
    PadEffectSettings s;
    s.reverbEnabled = true;
    s.reverbSize = 0.7f;
    s.reverbDecay = 0.5f;

    Chain chain;
    std::vector<float> peaks; // per 512-frame block
    // Only the very first frame, on the left, carries sound; everything in the later peaks is
    // therefore reverb.
    for (int block = 0; block < 200; ++block)
    {
        auto buffer = constantBlock (512, 0.0f);
        if (block == 0)
            buffer.setSample (0, 0, 1.0f);
        chain.run (buffer, s);
        peaks.push_back (buffer.getMagnitude (0, 512));
    }

    // Block 3 covers about 35 to 46 ms after the click, block 100 starts at 1.16 s and the last
    // block at 2.31 s.
    EXPECT_GT (peaks[3], 1.0e-3f);         // echoes well after the click
    EXPECT_LT (peaks[100], peaks[3] * 0.1f); // and they die away
    EXPECT_LT (peaks.back(), 1.0e-5f);
}

//==============================================================================
TEST (PadEffectsChain, ProcessesOnlyTheBlocksFrames)
{
    PadEffectSettings s;
    s.distortionEnabled = s.eqEnabled = s.compressorEnabled = s.reverbEnabled = true;
    s.distortionDrive = 0.5f;
    s.distortionMix = 0.5f;
    s.eqLowGain = 6.0f;
    s.eqHighGain = -6.0f;
    s.compressorThreshold = -20.0f;
    s.reverbSize = 0.9f;

    // The work buffer holds loud leftovers past the block; a chain that read them would differ
    // from one that was only ever given the block.
    Chain withLeftovers, exact;
    // Every frame starts at 0.9, and the loop below overwrites the first 100 with the signal, so
    // the leftovers are three times as loud as the signal's peak of 0.3.
    auto big = constantBlock (512, 0.9f);
    auto small = constantBlock (100, 0.0f);
    for (int i = 0; i < 100; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float x = 0.3f * std::sin (0.05f * (float) i + (float) c);
            big.setSample (c, i, x);
            small.setSample (c, i, x);
        }

    // The only difference between the two runs is the buffer size: both process the same 100
    // frames with equal settings, so the results can be compared exactly.
    withLeftovers.run (big, s, 100);
    exact.run (small, s);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (big.getSample (c, i), small.getSample (c, i));
        for (int i = 100; i < 512; ++i)
            ASSERT_EQ (big.getSample (c, i), 0.9f) << "frame " << i << " beyond the block was written";
    }
    // A peak search across the whole buffer would meet the 0.9 leftovers and show a different
    // reduction.
    EXPECT_EQ (withLeftovers.meter.load(), exact.meter.load());

    // Their tails, too, must be the same: nothing beyond the block went into the reverb.
    for (int block = 0; block < 8; ++block)
    {
        // Eight blocks of 256 frames are about 46 ms of silence, enough for sound that went into
        // the reverb to come back out as echoes.
        auto a = constantBlock (256, 0.0f), b = constantBlock (256, 0.0f);
        withLeftovers.run (a, s);
        exact.run (b, s);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "tail block " << block << " frame " << i;
    }
}

//==============================================================================
TEST (PadEffectsChain, StaysFiniteAndNormalWhateverTheSettings)
{
    struct Case
    {
        const char* what;
        PadEffectSettings settings;
    };

    // The change is applied last, so a case can override anything set here.
    auto allOn = [] (auto change) {
        PadEffectSettings s;
        s.distortionEnabled = s.eqEnabled = s.compressorEnabled = s.reverbEnabled = true;
        s.distortionDrive = s.distortionMix = 0.5f;
        s.eqLowGain = 3.0f;
        change (s);
        return s;
    };

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const Case cases[] = {
        { "knob extremes: ratio 1, threshold 0, drive 1, size 1, decay 1", allOn ([] (auto& s) {
              s.compressorRatio = 1.0f; s.compressorThreshold = 0.0f; s.distortionDrive = s.distortionMix = 1.0f;
              s.reverbSize = s.reverbDecay = 1.0f; }) },
        { "knob extremes: ratio 20, threshold -60, size 1, decay 0, EQ +-12", allOn ([] (auto& s) {
              s.compressorRatio = 20.0f; s.compressorThreshold = -60.0f; s.reverbSize = 1.0f; s.reverbDecay = 0.0f;
              s.eqLowGain = 12.0f; s.eqMidGain = -12.0f; s.eqHighGain = 12.0f; }) },
        { "far beyond the knobs", allOn ([] (auto& s) {
              s.eqLowGain = 200.0f; s.eqMidGain = -200.0f; s.eqHighGain = 1.0e6f; s.distortionDrive = 1.0e30f;
              s.compressorRatio = 0.0f; s.compressorThreshold = -1000.0f; s.reverbSize = 5.0f; s.reverbDecay = -3.0f; }) },
        { "not numbers at all", allOn ([=] (auto& s) {
              // Every comparison with NaN is false, so a limit written as plain comparisons can
              // let it through; infinity is caught by such a limit but not by arithmetic.
              s.eqLowGain = nan; s.eqMidGain = inf; s.distortionDrive = inf; s.distortionMix = nan;
              s.compressorRatio = nan; s.compressorThreshold = -inf; s.reverbSize = inf; s.reverbDecay = nan; }) },
    };

    // Denormal arithmetic is slow; the chain must not produce it even where the caller left the
    // processor's flush-to-zero mode off (as a test rendering one pad does).
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Chain chain;
        // Seeded anew for each case, so all of them get the same noise.
        juce::Random random (7);
        for (int block = 0; block < 300; ++block) // 0.35 s loud, then 3.1 s of tail
        {
            // The noise reaches +-4, about 12 dB above full scale. From block 30 on the input is
            // zero, and the filters and the reverb decay towards the tiny values where subnormal
            // numbers would appear.
            juce::AudioBuffer<float> buffer (2, 512);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, block < 30 ? 4.0f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f);

            chain.run (buffer, c.settings);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (y)) << "block " << block;
                    // Exact zero is allowed; only non-zero values too small for a normal float,
                    // below about 1.2e-38, are rejected.
                    ASSERT_NE (std::fpclassify (y), FP_SUBNORMAL) << "block " << block;
                    ASSERT_LT (std::abs (y), 1.0e6f) << "block " << block;
                }
            // The meter is blended from its previous value, so one NaN would stay in it for all
            // later blocks.
            ASSERT_TRUE (std::isfinite (chain.meter.load()));

            // Out-of-range settings still give sound, not a block the safety net had to silence.
            if (block < 30)
            {
                ASSERT_GT (buffer.getMagnitude (0, 512), 1.0e-4f) << "block " << block;
            }
        }
    }
}

TEST (PadEffectsChain, RecoversFromANonFiniteInputBlock)
{
    PadEffectSettings s;
    s.reverbEnabled = s.eqEnabled = s.compressorEnabled = true;
    s.eqMidGain = 6.0f;
    s.reverbSize = 0.8f;

    // The EQ filters and the reverb feed their output back, so a single infinity can stay in their
    // memory and turn every later sample into NaN unless that state is cleared.
    Chain chain;
    auto poisoned = constantBlock (256, 0.1f);
    poisoned.setSample (0, 10, std::numeric_limits<float>::infinity());
    chain.run (poisoned, s);

    // Only this clean block is checked; the test sets no rule for the output of the poisoned one.
    auto next = constantBlock (256, 0.1f);
    chain.run (next, s);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (next.getSample (c, i)));
    EXPECT_GT (next.getMagnitude (0, 256), 0.05f); // playing again, not stuck silent
}
