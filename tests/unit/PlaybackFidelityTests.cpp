#include "pad/DrumPad.h"
#include "pad/SampleRateConverter.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

// Samples whose rate differs from the host's are converted when they are published and again when
// the host's rate changes; the voice then reads them frame by frame, and band-limited only when
// it is transposed.

namespace
{
    const float centreGain = std::cos (0.25f * juce::MathConstants<float>::pi);
    constexpr std::int64_t plentyOfMemory = std::int64_t (1) << 40;

    juce::AudioBuffer<float> sine (double frequency, double rate, int frames, float level = 0.5f)
    {
        return fixtures::makeBuffer (1, frames, [=] (int i) {
            return level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
        });
    }

    // Amplitude of the component at `frequency` in frames [start, start + length) of channel 0,
    // by projection onto sine and cosine over a whole number of periods' worth of frames.
    double amplitudeAt (const juce::AudioBuffer<float>& buffer, double frequency, double rate, int start, int length)
    {
        double s = 0.0, c = 0.0;
        for (int i = start; i < start + length; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
            s += buffer.getSample (0, i) * std::sin (phase);
            c += buffer.getSample (0, i) * std::cos (phase);
        }
        return 2.0 * std::sqrt (s * s + c * c) / length;
    }

    struct Pad
    {
        fixtures::TempFolder folder;
        juce::AudioFormatManager formats;
        DrumPad pad;

        Pad (const juce::AudioBuffer<float>& sample, double fileRate)
        {
            formats.registerBasicFormats();
            harness::loadInto (pad, formats, folder, "sample.wav", sample, fileRate);
            pad.attack = 0.0f;
        }

        LoadedSample::Ptr shown() const { return pad.getDisplaySample(); }
    };
}

TEST (SampleRateConversion, SharesSamplesThatHaveTheHostRate)
{
    Pad p (sine (1000.0, 48000.0, 4800), 48000.0);
    p.pad.prepareToPlay (48000.0, 512);
    const auto set = p.pad.getSampleSet();

    // A later load at the host's rate is published as decoded, and a prepare at the same rate
    // publishes nothing new.
    harness::loadInto (p.pad, p.formats, p.folder, "other.wav", sine (500.0, 48000.0, 4800), 48000.0);
    const auto loaded = p.pad.getSampleSet();
    EXPECT_NE (loaded, set);
    EXPECT_FALSE (p.shown()->isConverted());
    p.pad.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.pad.getSampleSet(), loaded);

    // A load after the host named its rate is converted before it is published.
    harness::loadInto (p.pad, p.formats, p.folder, "cd.wav", sine (500.0, 44100.0, 4410), 44100.0);
    EXPECT_EQ (p.shown()->sampleRate, 48000.0);
    EXPECT_TRUE (p.shown()->isConverted());
}

TEST (SampleRateConversion, KeepsEveryLayerAndItsOrder)
{
    SampleSet::Ptr set (new SampleSet());
    for (int l = 0; l < 2; ++l)
    {
        auto* layer = set->layers.add (new SampleLayer (0.5f * (float) l, 0.5f * (float) (l + 1)));
        for (int r = 0; r < 3; ++r)
        {
            LoadedSample::Ptr sample (new LoadedSample());
            sample->buffer = sine (100.0 * (1 + r + 3 * l), 44100.0, 441 * (1 + r));
            sample->sampleRate = r == 2 ? 48000.0 : 44100.0;
            sample->gain = 0.5f + (float) r;
            sample->pitchOffset = (float) l;
            layer->samples.add (sample);
        }
    }

    const auto converted = SampleRateConverter::toRate (set, 48000.0);
    ASSERT_EQ (converted->layers.size(), 2);
    for (int l = 0; l < 2; ++l)
    {
        const auto* before = set->layers[l];
        const auto* after = converted->layers[l];
        EXPECT_EQ (after->velocityLow, before->velocityLow);
        EXPECT_EQ (after->velocityHigh, before->velocityHigh);
        ASSERT_EQ (after->samples.size(), 3);
        for (int r = 0; r < 3; ++r)
        {
            SCOPED_TRACE (testing::Message() << "layer " << l << " entry " << r);
            const auto sample = after->samples[r];
            EXPECT_EQ (sample->sampleRate, 48000.0);
            EXPECT_EQ (sample->gain, before->samples[r]->gain);
            EXPECT_EQ (sample->pitchOffset, before->samples[r]->pitchOffset);
            if (r == 2)
                EXPECT_EQ (sample, before->samples[r]) << "already at the rate: shared";
            else
                EXPECT_EQ (sample->convertedFrom, before->samples[r]->decodedFile()) << "does not name the audio it came from";
        }
    }

    // A sample two layers share is converted once, and the two still share it.
    set->layers[1]->samples.add (set->layers[0]->samples[0]);
    const auto again = SampleRateConverter::toRate (set, 48000.0);
    EXPECT_EQ (again->layers[1]->samples[3], again->layers[0]->samples[0]);

    EXPECT_EQ (SampleRateConverter::toRate (converted, 48000.0), converted);
    EXPECT_EQ (SampleRateConverter::toRate (nullptr, 48000.0), nullptr);
}

TEST (SampleRateConversion, AFileAtCdRateInA48kHzHostStaysFlatTo18kHz)
{
    for (const double frequency : { 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0 })
    {
        SCOPED_TRACE (testing::Message() << frequency << " Hz");
        Pad p (sine (frequency, 44100.0, 44100), 44100.0);
        p.pad.prepareToPlay (48000.0, 4096);
        p.pad.trigger (1.0f);
        const auto out = harness::renderPad (p.pad, 4096);

        const double level = amplitudeAt (out, frequency, 48000.0, 1000, 3000) / (0.5 * centreGain);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level), 0.0, 0.5);
    }
}

TEST (SampleRateConversion, ASampleAtTheHostRateAndPitchZeroPlaysBitExact)
{
    juce::Random random (99);
    const auto noise = fixtures::makeBuffer (1, 2048, [&random] (int) { return random.nextFloat() - 0.5f; });

    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        Pad p (noise, rate);
        p.pad.prepareToPlay (rate, 512);
        p.pad.volume = 0.8f;
        p.pad.trigger (0.5f);
        const auto out = harness::renderPad (p.pad, 512);
        const auto& played = p.shown()->buffer;

        const float gain = 0.5f * 0.8f;
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (0, i), played.getSample (0, i) * gain * centreGain) << "frame " << i;
        EXPECT_EQ (played.getSample (0, 100), noise.getSample (0, 100));
    }
}

TEST (TransposedPlayback, KeepsWhatFitsBelowNyquistAndLeavesNoAlias)
{
    // A sample tone at f pitched by r: above 1.1 times the output's Nyquist frequency nothing may
    // remain within 60 dB of the tone as it plays at pitch 0; below 0.8 times it, the tone keeps
    // its level within 0.5 dB. Between the two lies the transition band. Pitched down, every
    // tone below the sample's Nyquist frequency lands below 0.8 of the output's and must pass.
    // Each case both ways a pitched hit is read: the pad's pitched copy (what a hit at a settled
    // pitch plays) and the interpolator (a hit with a random detune of its own, a pitch on the
    // move, a hit before the copy is made).
    // Tones spread over the sample's band, and for each pitch tones that land just inside either
    // rule's edge, where each is hardest to meet.
    const double fractionsOfNyquist[] = { 0.05, 0.15, 0.3, 0.45, 0.6, 0.75, 0.85, 0.9, 0.95 };
    const double landingFractions[] = { 0.7, 0.78, 1.12, 1.3 };
    const float pitches[] = { 1.0f, 3.7f, 7.0f, 12.0f, 24.0f, -12.0f };
    const auto tonesFor = [&] (float pitch) {
        std::vector<double> fractions (std::begin (fractionsOfNyquist), std::end (fractionsOfNyquist));
        for (const double landing : landingFractions)
            if (const double fraction = landing / std::pow (2.0, pitch / 12.0); fraction <= 0.95)
                fractions.push_back (fraction);
        return fractions;
    };

    for (const bool copied : { true, false })
    {
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            const double nyquist = rate / 2.0;
            for (const float pitch : pitches)
            {
                for (const double fraction : tonesFor (pitch))
                {
                    const double frequency = fraction * nyquist;
                    const double transposed = frequency * std::pow (2.0, pitch / 12.0);
                    const bool folds = transposed > 1.1 * nyquist, passes = transposed < 0.8 * nyquist;
                    if (! folds && ! passes)
                        continue;

                    SCOPED_TRACE (testing::Message() << frequency << " Hz at pitch " << pitch << ", " << rate << " Hz, "
                                                     << (copied ? "pitched copy" : "interpolator"));
                    Pad p (sine (frequency, rate, (int) rate), rate);
                    p.pad.prepareToPlay (rate, 4096);
                    p.pad.pitch = pitch;
                    if (copied)
                        p.pad.makePitchedCopies (0.0f, plentyOfMemory);
                    p.pad.trigger (1.0f);
                    ASSERT_EQ (p.pad.newestVoice().copyPlayed() != nullptr, copied);
                    const auto out = harness::renderPad (p.pad, 4096);
                    const double inputLevel = 0.5 * centreGain;

                    if (folds)
                    {
                        // Whatever is left is alias: its whole level, past the start's ringing.
                        const double rms = out.getRMSLevel (0, 500, 3000);
                        EXPECT_LT (juce::Decibels::gainToDecibels (std::sqrt (2.0) * rms / inputLevel), -60.0);
                    }
                    else
                    {
                        const double level = amplitudeAt (out, transposed, rate, 500, 3000) / inputLevel;
                        EXPECT_NEAR (juce::Decibels::gainToDecibels (level), 0.0, 0.5);
                    }
                }
            }
        }
    }
}

TEST (TransposedPlayback, AHitReadsThePitchedCopyOnlyAtThePitchItWasMadeFor)
{
    // What a hit reads once it plays: the copy, or the sample itself.
    struct Case
    {
        const char* name;
        float pitch, randomCents;
        std::int64_t budget;
        float pitchAfterTheCopies;
        bool readsCopy;
    };
    const Case cases[] = {
        { "at the pad's settled pitch", 3.7f, 0.0f, plentyOfMemory, 3.7f, true },
        { "pitched down", -12.0f, 0.0f, plentyOfMemory, -12.0f, true },
        { "two octaves up", 24.0f, 0.0f, plentyOfMemory, 24.0f, true },
        { "with a random detune of its own", 3.7f, 20.0f, plentyOfMemory, 3.7f, false },
        { "at pitch 0: frames as they lie, no copy", 0.0f, 0.0f, plentyOfMemory, 0.0f, false },
        { "without the memory for a copy", 3.7f, 0.0f, 0, 3.7f, false },
        { "after the pitch moved on", 3.7f, 0.0f, plentyOfMemory, 5.0f, false },
        { "beyond two octaves down", -30.0f, 0.0f, plentyOfMemory, -30.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Pad p (sine (1000.0, 48000.0, 48000), 48000.0);
        p.pad.prepareToPlay (48000.0, 512);
        p.pad.pitch = c.pitch;
        p.pad.randomPitch = c.randomCents;
        p.pad.makePitchedCopies (0.0f, c.budget);
        p.pad.pitch = c.pitchAfterTheCopies;
        p.pad.trigger (1.0f);
        const auto out = harness::renderPad (p.pad, 512);
        EXPECT_EQ (p.pad.newestVoice().copyPlayed() != nullptr, c.readsCopy);
        EXPECT_TRUE (p.pad.newestVoice().isActive());
        EXPECT_GT (out.getMagnitude (0, 100, 412), 0.1f);
    }
}

TEST (TransposedPlayback, AHitGoesOnWithoutAJumpWhenItsCopyArrivesOrItLeavesIt)
{
    // Tones over the band below 0.8 of the Nyquist frequency once pitched, where the copy and
    // the interpolator both pass everything; a hit keeps the sample it started on, and reads
    // the copy or the interpolator as the events below decide.
    const double rate = 48000.0;
    const auto tones = fixtures::makeBuffer (1, (int) rate, [=] (int i) {
        float v = 0.0f;
        for (const double f : { 220.0, 1900.0, 7300.0, 12800.0 })
            v += 0.12f * (float) std::sin (juce::MathConstants<double>::twoPi * f * i / rate);
        return v;
    });

    enum class Event { none, copiesArrive, pitchMoves, copiesForAnotherPitch };
    struct Run
    {
        bool copiesFirst;
        Event event;
    };
    const auto play = [&] (const Run& run) {
        Pad p (tones, rate);
        p.pad.prepareToPlay (rate, 1024);
        p.pad.pitch = 3.7f;
        if (run.copiesFirst)
            p.pad.makePitchedCopies (0.0f, plentyOfMemory);
        p.pad.trigger (1.0f);
        juce::AudioBuffer<float> out (2, 8192);
        out.clear();
        for (int block = 0; block < 8; ++block)
        {
            if (block == 3 && run.event == Event::copiesArrive)
                p.pad.makePitchedCopies (0.0f, plentyOfMemory);
            if (block == 3 && run.event == Event::pitchMoves)
                p.pad.pitch = 5.0f;
            if (block == 3 && run.event == Event::copiesForAnotherPitch)
            {
                p.pad.pitch = 5.0f;
                p.pad.makePitchedCopies (0.0f, plentyOfMemory);
                p.pad.pitch = 3.7f;
            }
            p.pad.renderNextBlock (out, block * 1024, 1024);
        }
        return std::make_pair (out, p.pad.newestVoice().copyPlayed() != nullptr);
    };
    const auto largestDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from) {
        float most = 0.0f;
        for (int i = from; i < a.getNumSamples(); ++i)
            most = std::max (most, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        return most;
    };

    const auto [interpolated, interpolatedOnCopy] = play ({ false, Event::none });
    const auto [copied, copiedOnCopy] = play ({ true, Event::none });
    EXPECT_FALSE (interpolatedOnCopy);
    EXPECT_TRUE (copiedOnCopy);
    const float peak = interpolated.getMagnitude (0, 0, 8192);
    ASSERT_GT (peak, 0.2f);

    // Past a hit's first frames (where each meets the sample's start its own way; a hit starts
    // on one of them) the two ways of reading agree closely, so going from one to the other
    // mid-hit is not heard.
    const auto decibelsApart = [&] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from) {
        return 20.0 * std::log10 (std::max (1.0e-12f, largestDifference (a, b, from)) / peak);
    };
    EXPECT_LT (decibelsApart (interpolated, copied, 256), -60.0);

    // Copies arriving leave the hit on the interpolator, bit for bit.
    const auto [arrived, arrivedOnCopy] = play ({ false, Event::copiesArrive });
    EXPECT_FALSE (arrivedOnCopy);
    EXPECT_EQ (largestDifference (arrived, interpolated, 0), 0.0f);

    // The pitch moving off the copy's: on from the same place through the interpolator, as a
    // hit that had read it all along.
    const auto [moved, movedOnCopy] = play ({ true, Event::pitchMoves });
    const auto [movedInterpolated, unused] = play ({ false, Event::pitchMoves });
    EXPECT_FALSE (movedOnCopy);
    EXPECT_LT (decibelsApart (moved, movedInterpolated, 3 * 1024), -120.0);

    // Copies made for a pitch the pad has already left again: the hit on the copy they replace
    // goes on through the interpolator, within the same margin of the copy it read.
    const auto [replaced, replacedOnCopy] = play ({ true, Event::copiesForAnotherPitch });
    EXPECT_FALSE (replacedOnCopy);
    EXPECT_LT (decibelsApart (replaced, copied, 0), -60.0);
}

TEST (TransposedPlayback, APadsCopiesAreMadeOnceItsPitchHasHeldStillForATick)
{
    // The message thread's timer looks a few times a second: a pitch still moving when it looks
    // plays through the interpolator; one that held since the last look gets its copies, made
    // on a decoding thread, and the next hit plays them.
    fixtures::TempFolder folder;
    const auto file = fixtures::writeWav (folder.file ("hit.wav"), sine (1000.0, 48000.0, 24000), 48000.0, 24);
    KovaltoProcessor processor { KovaltoProcessor::StartingKit::emptyPads };
    processor.setNumPads (1);
    processor.prepareToPlay (48000.0, 512);
    processor.loadSampleIntoPad (0, file);
    auto& pad = processor.pads[0];
    EXPECT_EQ (pad.pitchedCopyBytes(), 0) << "pitch 0 plays frames as they lie";

    for (const float moving : { 2.0f, 3.0f, 3.7f })
    {
        pad.pitch = moving;
        processor.collectAndReport();
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (pad.pitchedCopyBytes(), 0) << "made while the pitch still moved";

    processor.collectAndReport(); // 3.7 since the last look
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (pad.pitchedCopyBytes() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_GT (pad.pitchedCopyBytes(), 0);

    pad.trigger (1.0f);
    EXPECT_NE (pad.newestVoice().copyPlayed(), nullptr);
}
