/*
 * Checks a DrumPad on its own, without the processor: its envelope, voices and low-pass filter.
 * The envelope tests step a PadEnvelope frame by frame. The others build a PreparedPad, change
 * settings, trigger, render, and compare the output with a formula or with a second render.
 * Rendering the same pad again carries on where the last render stopped, so the order of trigger,
 * setting changes and renders is part of each test. Comparisons between separate pads rely on the
 * helpers producing the same sample data each time.
 */
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

namespace
{
    // cos (pi / 4) = 0.7071, the share of a centred pad on each side, so a constant 0.5 comes out
    // as 0.3536.
    const float centreGain = std::cos (0.25f * juce::MathConstants<float>::pi);

    // A pad holding one sample (written as a float WAV, so values survive exactly), prepared at a
    // host rate, with attack 0 so the first frame plays at full level.
    struct PreparedPad
    {
        // Declared first and so destroyed last, after the pad and the format manager that worked
        // with its file.
        fixtures::TempFolder folder;
        juce::AudioFormatManager formats;
        DrumPad pad;

        explicit PreparedPad (const juce::AudioBuffer<float>& sample, double fileRate = 44100.0,
                              double hostRate = 44100.0, int blockSize = 512)
        {
            // Has to come before loading: a format manager with no registered formats can't open
            // the WAV.
            formats.registerBasicFormats();
            harness::loadInto (pad, formats, folder, "sample.wav", sample, fileRate);
            pad.attack = 0.0f;
            // Runs with the other settings at their defaults. A test that wants the pad prepared
            // with a certain setting in place sets it and prepares again.
            pad.prepareToPlay (hostRate, blockSize);
        }
    };

    // Each value tells its own position: value times frames is the frame it was read from, so 0.25
    // in a ramp of 4096 means frame 1024.
    juce::AudioBuffer<float> ramp (int frames)
    {
        return fixtures::makeBuffer (1, frames, [frames] (int i) { return (float) i / (float) frames; });
    }

    juce::AudioBuffer<float> noise (int frames)
    {
        // The fixed seed makes every call return the same noise, which the comparisons that expect
        // a difference of exactly 0 depend on.
        juce::Random random (1234);
        return fixtures::makeBuffer (1, frames, [&random] (int) { return random.nextFloat() * 2.0f - 1.0f; });
    }

    // Frames advanced until `done` holds, at most `limit`.
    template <typename Done>
    int framesUntil (PadEnvelope& envelope, float rate, const PadEnvelope::Times& times, Done done, int limit = 1000000)
    {
        // Advances before it tests, so the frame that meets the condition is counted and the
        // smallest result is 1. A result of -1 means the limit ran out. The envelope is left in
        // the state it reached.
        for (int frames = 1; frames <= limit; ++frames)
        {
            envelope.advance (rate, times);
            if (done (envelope))
                return frames;
        }
        return -1;
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    // The loops follow a's size, so b needs at least as many channels and frames. A result of 0 is
    // used below to mean the same output.
    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float worst = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return worst;
    }
}

//==============================================================================
TEST (Envelope, StagesLastTheirTimeInFrames)
{
    // Stage and startLevel put the envelope straight into the stage under test, without playing
    // the ones before it.
    struct Case
    {
        const char* what;
        EnvelopeStage stage;
        float startLevel;
        PadEnvelope::Times times;
        EnvelopeStage endsIn;
        int frames, tolerance;
    };

    // The times are attack, decay, sustain level and release, at 44100 Hz. A 1 ms attack rises by
    // 1 / 44.1 a frame: 0.998 after 44 frames, full on the 45th. The release time is not the
    // release's whole length: 50 ms is 2205 frames, yet the end comes after 15229, about 6.9 times
    // as many. That is the count at which a level losing 1/2205 of itself per frame falls below
    // 0.001.
    const Case cases[] = {
        { "attack 0 reaches full level on its first frame", EnvelopeStage::Attack, 0.0f, { 0.0f, 0.1f, 1.0f, 0.05f }, EnvelopeStage::Decay, 1, 0 },
        { "attack 1 ms: 44.1 frames of ramp", EnvelopeStage::Attack, 0.0f, { 0.001f, 0.1f, 1.0f, 0.05f }, EnvelopeStage::Decay, 45, 0 },
        { "attack 0.5 s", EnvelopeStage::Attack, 0.0f, { 0.5f, 0.1f, 1.0f, 0.05f }, EnvelopeStage::Decay, 22050, 4 },
        { "sustain 1: the decay ends on its first frame", EnvelopeStage::Decay, 1.0f, { 0.0f, 0.1f, 1.0f, 0.05f }, EnvelopeStage::Sustain, 1, 0 },
        { "decay 10 ms to half level", EnvelopeStage::Decay, 1.0f, { 0.0f, 0.01f, 0.5f, 0.05f }, EnvelopeStage::Sustain, 441, 1 },
        { "decay 0: straight to sustain", EnvelopeStage::Decay, 1.0f, { 0.0f, 0.0f, 0.3f, 0.05f }, EnvelopeStage::Sustain, 1, 0 },
        { "release 50 ms from full level", EnvelopeStage::Release, 1.0f, { 0.0f, 0.1f, 1.0f, 0.05f }, EnvelopeStage::Idle, 15229, 0 },
        { "release 0 ends at once", EnvelopeStage::Release, 1.0f, { 0.0f, 0.1f, 1.0f, 0.0f }, EnvelopeStage::Idle, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadEnvelope envelope;
        envelope.stage = c.stage;
        envelope.level = c.startLevel;
        const auto endsIn = c.endsIn;
        const int frames = framesUntil (envelope, 44100.0f, c.times, [endsIn] (const PadEnvelope& e) { return e.stage == endsIn; });
        EXPECT_NEAR (frames, c.frames, c.tolerance);
    }
}

TEST (Envelope, HoldsSustainAndEndsTheReleaseAtZero)
{
    const PadEnvelope::Times times { 0.0f, 0.1f, 0.4f, 0.05f };
    PadEnvelope envelope;
    envelope.stage = EnvelopeStage::Sustain;
    envelope.level = 0.9f;
    // The level starts at 0.9 but the first frame already returns 0.4: sustain takes its level
    // from the times passed in, without a glide.
    EXPECT_EQ (envelope.advance (44100.0f, times), 0.4f);
    EXPECT_EQ (envelope.advance (44100.0f, times), 0.4f);

    envelope.release();
    // The first frame after the release is already lower; no frame is held at the sustain level.
    EXPECT_LT (envelope.advance (44100.0f, times), 0.4f);

    // The frame the release ends on is computed with level 0.
    envelope.level = 0.001f;
    // Setting the level by hand skips the long tail. The last frame has to return 0 itself, not a
    // small remainder.
    EXPECT_EQ (envelope.advance (44100.0f, times), 0.0f);
    EXPECT_TRUE (envelope.isIdle());
}

//==============================================================================
TEST (Voice, ANewPadPlaysNothing)
{
    DrumPad pad;
    pad.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (pad.hasSample());
    EXPECT_EQ (pad.getDisplaySample(), nullptr);

    // Triggering without a sample has to leave the pad stopped, not start a voice with nothing to
    // read.
    pad.trigger (1.0f);
    EXPECT_FALSE (pad.playing);

    // Filled with 0.25 rather than silence, so a pad that cleared the buffer would be noticed as
    // well as one that added to it.
    auto out = fixtures::constant (2, 256, 0.25f);
    pad.renderNextBlock (out, 0, 256);
    EXPECT_EQ (out.getMagnitude (0, 256), 0.25f);
    EXPECT_EQ (harness::firstSoundingFrame (out, 0, 0.25f), -1);
}

TEST (Voice, AdvancesAtTheFileRateOverTheHostRateTimesThePitch)
{
    struct Case
    {
        double fileRate, hostRate;
        float pitch;
        double ratio;
    };

    const Case cases[] = {
        { 44100.0, 44100.0, 0.0f, 1.0 },
        { 48000.0, 44100.0, 0.0f, 48000.0 / 44100.0 },
        { 48000.0, 44100.0, 12.0f, 2.0 * 48000.0 / 44100.0 },
        { 48000.0, 44100.0, -12.0f, 0.5 * 48000.0 / 44100.0 },
        { 44100.0, 96000.0, 7.0f, std::pow (2.0, 7.0 / 12.0) * 44100.0 / 96000.0 },
    };

    // Long enough for the fastest case: 511 frames at a ratio of 2.177 reach position 1112, well
    // before the ramp ends.
    constexpr int sampleFrames = 4096;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("file " + std::to_string (c.fileRate) + " Hz, host " + std::to_string (c.hostRate) + " Hz, pitch " + std::to_string (c.pitch));
        PreparedPad p (ramp (sampleFrames), c.fileRate, c.hostRate);
        p.pad.pitch = c.pitch;
        p.pad.trigger (1.0f);
        const auto out = harness::renderPad (p.pad, 512);

        // On a ramp, frame i reads value i * ratio. A file at another rate is converted to the
        // host's first, and a transposed voice reads band-limited; both ring a little where the
        // ramp starts from silence, within a fifth of a frame's step.
        const float tolerance = c.fileRate == c.hostRate && c.pitch == 0.0f ? 2.0e-6f : 5.0e-5f;
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (out.getSample (0, i), centreGain * (float) (i * c.ratio / sampleFrames), tolerance) << "frame " << i;
    }
}

TEST (Voice, ReadsBetweenFramesBandLimitedWhenTransposed)
{
    // A slow sine read at fractional positions: the band-limited read lands on the curve itself,
    // where 2-point interpolation would cut its corners; at pitch 0 the frames come out as they are.
    constexpr int frames = 4000;
    // With this period and an amplitude of 0.5, 2-point interpolation would be off by up to 0.0006
    // halfway between frames, 0.0004 after the pan gain. The tolerance of 0.0002 below is tight
    // enough to tell it apart; a longer period would blur that.
    constexpr double cycle = 64.0; // frames per period
    const auto wave = [] (double at) { return (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * at / cycle)); };
    const auto sample = fixtures::makeBuffer (1, frames, [&] (int i) { return wave (i); });

    for (const float pitch : { -12.0f, -5.0f, 0.0f, 3.0f, 12.0f })
    {
        SCOPED_TRACE (testing::Message() << "pitch " << pitch);
        PreparedPad p (sample);
        p.pad.pitch = pitch;
        p.pad.trigger (1.0f);
        const auto out = harness::renderPad (p.pad, 512);
        const double ratio = std::pow (2.0, pitch / 12.0);

        for (int i = 100; i < 512; ++i) // past the ringing where the sine starts from silence
        {
            const float expected = centreGain * wave (i * ratio);
            // Pitch 0 is compared exactly. That works because the float WAV keeps the values, the
            // level is 1.0, and the pan gain is the same float as centreGain.
            if (pitch == 0.0f)
                ASSERT_EQ (out.getSample (0, i), sample.getSample (0, i) * 1.0f * centreGain) << "frame " << i;
            else
                ASSERT_NEAR (out.getSample (0, i), expected, 2.0e-4f) << "frame " << i; // the kernel's ripple: -65 dB
        }
    }
}

TEST (Voice, EndsAtTheLastFrameWhenTransposed)
{
    auto sample = fixtures::constant (1, 64, 0.5f);
    PreparedPad p (sample);
    p.pad.pitch = -12.0f; // half speed: 128 frames
    p.pad.trigger (1.0f);
    const auto out = harness::renderPad (p.pad, 256);

    // Frame 64 reads position 32, the middle of the sample, away from the ringing at both ends.
    EXPECT_NEAR (out.getSample (0, 64), 0.5f * centreGain, 1.0e-3f);
    // Frames 120 to 127 still sound and everything from 128 on is exactly 0, which pins the end to
    // 64 / 0.5 = 128.
    EXPECT_GT (out.getMagnitude (0, 120, 8), 0.0f);
    EXPECT_EQ (out.getMagnitude (0, 128, 128), 0.0f);
    EXPECT_FALSE (p.pad.playing); // a one-shot ends with its sample
}

TEST (Voice, PansWithConstantPower)
{
    for (const float pan : { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE ("pan " + std::to_string (pan));
        PreparedPad p (fixtures::constant (1, 64, 0.5f));
        p.pad.pan = pan;
        p.pad.trigger (1.0f);
        const auto out = harness::renderPad (p.pad, 16);

        // Maps pan -1 to 1 onto 0 to pi / 2. Pan 0.3 gives 58.5 degrees: left 0.5 * 0.5225 =
        // 0.261, right 0.5 * 0.8526 = 0.426, and their squares add up to 0.25, the square of the
        // sample value, as at every other pan.
        const double angle = (pan + 1.0) * 0.25 * juce::MathConstants<double>::pi;
        EXPECT_NEAR (out.getSample (0, 3), 0.5 * std::cos (angle), 1.0e-6);
        EXPECT_NEAR (out.getSample (1, 3), 0.5 * std::sin (angle), 1.0e-6);
        const double power = std::pow (out.getSample (0, 3), 2.0) + std::pow (out.getSample (1, 3), 2.0);
        EXPECT_NEAR (power, 0.25, 1.0e-6);
    }
}

TEST (Voice, ScalesByVelocityAndVolume)
{
    PreparedPad p (fixtures::constant (1, 64, 0.5f));
    p.pad.volume = 0.8f;
    // Velocity tracking stays at its default, which has to let velocity scale the level fully: 0.5
    // * 0.25 * 0.8 * 0.7071 = 0.0707.
    p.pad.trigger (0.25f);
    const auto out = harness::renderPad (p.pad, 4);
    EXPECT_NEAR (out.getSample (0, 2), 0.5f * 0.25f * 0.8f * centreGain, 1.0e-6f);
}

TEST (Voice, AppliesTheSamplesOwnLevelAndTuning)
{
    struct Case
    {
        const char* what;
        float gain, pitchOffset, padPitch, masterTune;
    };

    // The last case adds all three tunings: -5 + 7 + 3 = 5 semitones, a ratio of 1.335, at twice
    // the level.
    const Case cases[] = {
        { "as recorded", 1.0f, 0.0f, 0.0f, 0.0f },
        { "6 dB down", 0.5f, 0.0f, 0.0f, 0.0f },
        { "an octave up", 1.0f, 12.0f, 0.0f, 0.0f },
        { "tuning adds to pad pitch and master tune", 2.0f, -5.0f, 7.0f, 3.0f },
    };

    constexpr int sampleFrames = 4096;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh pad for each case, because the gain and tuning are written into the loaded
        // sample itself.
        PreparedPad p (ramp (sampleFrames));
        // As a kit that sets a sample's own level and tuning leaves it once read.
        auto& sample = *p.pad.getSampleSet()->layers[0]->samples[0];
        sample.gain = c.gain;
        sample.pitchOffset = c.pitchOffset;
        p.pad.pitch = c.padPitch;

        p.pad.trigger (1.0f);
        juce::AudioBuffer<float> out (2, 256);
        // A new AudioBuffer's contents are undefined and renderNextBlock adds to what is there, so
        // it has to be cleared first.
        out.clear();
        p.pad.renderNextBlock (out, 0, 256, c.masterTune);

        // Transposed, the band-limited read rings a little where the ramp starts from silence,
        // within a fifth of a frame's step.
        const double transpose = c.pitchOffset + c.padPitch + c.masterTune;
        const double ratio = std::pow (2.0, transpose / 12.0);
        const float tolerance = transpose == 0.0 ? 2.0e-6f : 5.0e-5f * c.gain;
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (out.getSample (0, i), c.gain * centreGain * (float) (i * ratio / sampleFrames), tolerance) << "frame " << i;
    }
}

TEST (Voice, AddsItsChannelsIntoOutputsOfAnyWidth)
{
    struct Case
    {
        const char* what;
        std::vector<float> sourceChannels; // constant value per channel of the file
        int outputChannels;
        std::vector<float> expected;       // per output channel, before the pan gain, on top of 1.0
    };

    // Output channel 0 takes the file's left and every further output takes its right; a mono file
    // serves as both.
    const Case cases[] = {
        { "stereo into stereo", { 0.25f, 0.75f }, 2, { 0.25f, 0.75f } },
        { "stereo into mono: the left only", { 0.25f, 0.75f }, 1, { 0.25f } },
        { "stereo into four: the right from channel 1 up", { 0.25f, 0.75f }, 4, { 0.25f, 0.75f, 0.75f, 0.75f } },
        { "mono feeds both", { 0.5f }, 2, { 0.5f, 0.5f } },
        { "a third file channel is ignored", { 0.1f, 0.2f, 0.3f }, 2, { 0.1f, 0.2f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioBuffer<float> sample ((int) c.sourceChannels.size(), 64);
        for (int ch = 0; ch < sample.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (sample.getWritePointer (ch), c.sourceChannels[(size_t) ch], 64);

        PreparedPad p (sample);
        p.pad.trigger (1.0f);
        // Starting from 1.0 tells adding from overwriting: a source value of 0.25 has to give
        // 1.177, not 0.177.
        auto out = fixtures::constant (c.outputChannels, 32, 1.0f);
        p.pad.renderNextBlock (out, 0, 32);

        for (int ch = 0; ch < c.outputChannels; ++ch)
            EXPECT_NEAR (out.getSample (ch, 5), 1.0f + c.expected[(size_t) ch] * centreGain, 1.0e-6f) << "channel " << ch;
    }
}

TEST (Voice, RendersOnlyTheFramesItIsGiven)
{
    // Both renders below play the same voice, 1050 frames in all, so the sample is long enough not
    // to end in between.
    PreparedPad p (fixtures::constant (1, 8192, 0.5f), 44100.0, 44100.0, 64);
    p.pad.trigger (1.0f);

    // Longer than the prepared block: the work buffer grows and every frame sounds.
    auto wide = fixtures::constant (2, 1000, 0.0f);
    p.pad.renderNextBlock (wide, 0, 1000);
    EXPECT_EQ (harness::firstSoundingFrame (wide, 0), 0);
    EXPECT_GT (std::abs (wide.getSample (1, 999)), 0.3f);

    // A part of a buffer: the frames around it stay as they were.
    auto part = fixtures::constant (2, 256, 0.0f);
    p.pad.renderNextBlock (part, 100, 50);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (part.getSample (0, i) != 0.0f, i >= 100 && i < 150) << "frame " << i;
}

TEST (Voice, OneShotStopsAtTheLastFrameWhateverTheEnvelope)
{
    PreparedPad p (fixtures::constant (1, 100, 0.5f));
    // A 2 s release would sound far past the sample if the end of a one-shot started it.
    p.pad.release = 2.0f;
    p.pad.trigger (1.0f);

    const auto first = harness::renderPad (p.pad, 256);
    EXPECT_NE (first.getSample (0, 99), 0.0f);
    for (int i = 100; i < 256; ++i)
        ASSERT_EQ (first.getSample (0, i), 0.0f) << "frame " << i;
    EXPECT_FALSE (p.pad.playing);
    // A finished one-shot lets go of its sample, unlike a voice that ends through its release, as
    // the next test shows.
    EXPECT_EQ (p.pad.newestVoice().sample, nullptr);

    EXPECT_EQ (harness::channelPeaks (harness::renderPad (p.pad, 256)), (std::vector<float> { 0.0f, 0.0f }));
}

TEST (Voice, ASampleEndingBeforeTheNoteOffReleasesInSilence)
{
    constexpr int sampleFrames = 300;
    // No note-off is ever sent: reaching the sample's end is what starts the release.
    PreparedPad p (fixtures::constant (1, sampleFrames, 0.5f), 44100.0, 44100.0, 1);
    p.pad.oneShot = false;
    p.pad.trigger (1.0f);

    // One frame per block, so the frame the voice ends on is exact.
    int frames = 0;
    bool silentAfterTheEnd = true;
    // The voice should stop after 300 + 15229 = 15529 frames; the limit keeps a voice that never
    // ends from hanging the test.
    while (p.pad.playing && frames < 100000)
    {
        const auto out = harness::renderPad (p.pad, 1);
        // Frames count from 0, so frame 300 is the first one past the sample. The pad keeps
        // playing from there while its output stays 0.
        if (frames >= sampleFrames && out.getSample (0, 0) != 0.0f)
            silentAfterTheEnd = false;
        ++frames;
    }

    EXPECT_TRUE (silentAfterTheEnd);
    EXPECT_EQ (frames, sampleFrames + 15229); // the default 50 ms release from full level
    ASSERT_NE (p.pad.newestVoice().sample, nullptr);  // still shown after a release
}

TEST (Voice, ARetriggerRestartsTheEnvelopeFromZero)
{
    PreparedPad p (fixtures::constant (1, 44100, 0.5f));
    p.pad.attack = 0.001f;
    p.pad.trigger (1.0f);
    harness::renderPad (p.pad, 512);
    // Makes sure the first attack is complete, so a level carried over into the second note would
    // stand out.
    ASSERT_EQ (p.pad.newestVoice().envelope.level, 1.0f);

    // After one frame the level is 1 / 44.1 = 0.0227 and the position 1; a voice that simply went
    // on would show 1.0 and 513. The velocity of 0.5 does not enter the envelope's level.
    p.pad.trigger (0.5f);
    harness::renderPad (p.pad, 1);
    EXPECT_FLOAT_EQ (p.pad.newestVoice().envelope.level, 1.0f / (44100.0f * 0.001f));
    EXPECT_DOUBLE_EQ (p.pad.newestVoice().position, 1.0);
}

//==============================================================================
namespace
{
    // The file rate equals the host rate, so no conversion colours the result, and two calls
    // differ only through the arguments given.
    juce::AudioBuffer<float> filtered (float cutoff, float resonance, double hostRate, int frames = 2048)
    {
        PreparedPad p (noise (frames), hostRate, hostRate);
        p.pad.filterCutoff = cutoff;
        p.pad.filterResonance = resonance;
        // Prepared again so that the cutoff and resonance are in place before the first frame
        // plays.
        p.pad.prepareToPlay (hostRate, 512);
        p.pad.trigger (1.0f);
        return harness::renderPad (p.pad, frames);
    }
}

TEST (LowPass, RunsBelow19900HzWithItsFrequencyKeptInRange)
{
    // 20000 Hz lies above the point where the filter is bypassed, so this is the plain sample to
    // compare with.
    const auto unfiltered = filtered (20000.0f, 0.707f, 44100.0);

    EXPECT_EQ (maxDifference (filtered (19900.0f, 0.707f, 44100.0), unfiltered), 0.0f) << "bypassed at 19900 Hz";
    EXPECT_EQ (maxDifference (filtered (25000.0f, 3.0f, 44100.0), unfiltered), 0.0f) << "bypassed above";
    EXPECT_GT (maxDifference (filtered (19899.0f, 0.707f, 44100.0), unfiltered), 1.0e-3f) << "runs just below";

    EXPECT_EQ (maxDifference (filtered (5.0f, 0.707f, 44100.0), filtered (20.0f, 0.707f, 44100.0)), 0.0f) << "floor 20 Hz";
    EXPECT_EQ (maxDifference (filtered (-100.0f, 0.707f, 44100.0), filtered (20.0f, 0.707f, 44100.0)), 0.0f) << "floor 20 Hz";
    // 0.49 * 32000 = 15680. The 19000 Hz asked for is below 19900, so the filter runs, but above
    // that ceiling, so it is held to it. The next line shows that 15000 Hz still sounds different
    // and is not held as well.
    EXPECT_EQ (maxDifference (filtered (19000.0f, 0.707f, 32000.0), filtered (15680.0f, 0.707f, 32000.0)), 0.0f) << "ceiling 0.49 x rate";
    EXPECT_GT (maxDifference (filtered (15000.0f, 0.707f, 32000.0), filtered (15680.0f, 0.707f, 32000.0)), 1.0e-4f);
}

TEST (LowPass, StaysFiniteWhateverTheResonance)
{
    for (const float resonance : { 0.0f, -2.0f, 0.001f, 10.0f, 1000.0f })
    {
        SCOPED_TRACE (resonance);
        // Set before preparing, and changed while playing.
        const auto prepared = filtered (1000.0f, resonance, 44100.0);
        EXPECT_TRUE (allFinite (prepared));

        // Here the filter already runs at the default resonance and holds state from 64 frames of
        // noise when the new value arrives.
        PreparedPad p (noise (2048));
        p.pad.filterCutoff = 1000.0f;
        p.pad.trigger (1.0f);
        harness::renderPad (p.pad, 64);
        p.pad.filterResonance = resonance;
        const auto moved = harness::renderPad (p.pad, 1024);
        EXPECT_TRUE (allFinite (moved));
        // Silence is finite too, so the output also has to be audible.
        EXPECT_GT (moved.getMagnitude (0, 1024), 0.01f);
    }
}

TEST (LowPass, CutsHighFrequencies)
{
    auto sine = [] (double frequency) {
        return fixtures::makeBuffer (1, 8192, [frequency] (int i) { return (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / 44100.0); });
    };

    auto rmsThrough = [] (const juce::AudioBuffer<float>& sample, float cutoff) {
        PreparedPad p (sample);
        p.pad.filterCutoff = cutoff;
        p.pad.prepareToPlay (44100.0, 512);
        p.pad.trigger (1.0f);
        const auto out = harness::renderPad (p.pad, 8192);
        // Measures frames 2048 to 8191, leaving out the filter's settling at the start.
        return out.getRMSLevel (0, 2048, 6144);
    };

    const float passed = rmsThrough (sine (100.0), 500.0f);
    const float cut = rmsThrough (sine (8000.0), 500.0f);
    // A full-scale sine has an RMS of 0.7071; times the pan gain that is 0.5, so 100 Hz passes
    // almost untouched.
    EXPECT_NEAR (passed, centreGain * std::sqrt (0.5f), 0.02f);
    // 8000 Hz is four octaves above the cutoff. A slope of 6 dB per octave would leave about a
    // sixteenth and fail, so the filter has to be steeper.
    EXPECT_LT (cut, 0.01f * passed);
}

TEST (LowPass, FollowsResonanceChangesAndNewSampleRates)
{
    // A resonance change alone is heard in the next block.
    auto playTwoBlocks = [] (float secondResonance) {
        // The noise, the cutoff and the first block are the same in both calls, so a difference
        // can come only from the resonance. A filter redesigned only on cutoff changes would show
        // none.
        PreparedPad p (noise (4096));
        p.pad.filterCutoff = 2000.0f;
        p.pad.prepareToPlay (44100.0, 512);
        p.pad.trigger (1.0f);
        harness::renderPad (p.pad, 512);
        p.pad.filterResonance = secondResonance;
        return harness::renderPad (p.pad, 512);
    };
    EXPECT_GT (maxDifference (playTwoBlocks (8.0f), playTwoBlocks (0.707f)), 0.05f);

    // Preparing at a new rate designs the filter for it: the same as a pad only ever run at that rate.
    PreparedPad moved (noise (2048), 96000.0, 44100.0);
    moved.pad.filterCutoff = 1000.0f;
    moved.pad.prepareToPlay (44100.0, 512);
    moved.pad.prepareToPlay (96000.0, 512);
    moved.pad.trigger (1.0f);
    // The resonance was left alone in this pad, so its default has to be 0.707 for the two to
    // match. A difference of exactly 0 also means that nothing from the spell at 44100 Hz, neither
    // filter design nor converted sample, is still in use.
    EXPECT_EQ (maxDifference (harness::renderPad (moved.pad, 2048), filtered (1000.0f, 0.707f, 96000.0)), 0.0f);
}
