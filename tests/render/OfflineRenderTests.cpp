/*
 * Renders MIDI through a KovaltoProcessor into memory and checks the samples: where each hit
 * starts, how long the audio lasts, and how the stems relate to the mix. A test loads its pads,
 * turns the MIDI into an event list at the render's own rate, and hands both to renderToMemory
 * with a job of rate, block size, tail in seconds and whether stems are wanted. The event list and
 * the job must use the same rate, since events are stored as frame numbers. Most expectations are
 * worked out from ticks by hand, independently of the code that places the notes.
 */
#include "RenderFixtures.h"

#include "engine/KovaltoProcessor.h"
#include "render/StemMixer.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace renderfixtures;

namespace
{
    // Notes of four pads on two tracks, over a tempo change, at ticks that fall between frames
    // and across block edges.
    juce::MidiFile onsetGroove()
    {
        // Neighbouring ticks are the tight spots. Ticks 0 and 1 are 46 frames apart at 44.1 kHz
        // (45.9375 rounded) and 50 at 48 kHz, so the clicks must be shorter than that for onsets
        // to tell them apart. Ticks 1919, 1920 and 1933 sit just before, on and just after the
        // tempo change.
        return makeMidi ({ { 1, 0, 36 }, { 1, 1, 38 }, { 2, 7, 42 }, { 1, 480, 36 }, { 2, 481, 46 },
                           { 1, 1000, 38 }, { 2, 1919, 42 }, { 1, 1920, 36 }, { 2, 1933, 46 }, { 1, 3001, 38 } },
                         { { 0, 120.0 }, { 1920, 97.0 } });
    }

    // The tempo map of onsetGroove worked out by hand: 480 ticks last 0.5 s up to tick 1920, which
    // falls at 2 s, and 60/97 s after it. Tick 3001 is therefore 2 + 1081 / 480 * 60 / 97, about
    // 3.393 s. It has to change together with the groove's tempos.
    double secondsAt (int tick)
    {
        return tick <= 1920 ? tick / 480.0 * 0.5 : 1920 / 480.0 * 0.5 + (tick - 1920) / 480.0 * (60.0 / 97.0);
    }
}

TEST (OfflineRender, EveryNoteStartsAtItsExactFrameAtAnyRateAndBlockSize)
{
    // The groove's note-on ticks in ascending order, which is the order onsets reports them in. A
    // note added to onsetGroove needs its tick here too.
    const int ticks[] = { 0, 1, 7, 480, 481, 1000, 1919, 1920, 1933, 3001 };

    for (const double rate : { 44100.0, 48000.0 })
    {
        // A block of 64 frames puts many block edges between the notes, while one of 4096 holds
        // several notes at once. A start rounded to a block edge would show up in at least one of
        // them.
        for (const int block : { 64, 4096 })
        {
            fixtures::TempFolder folder;
            KovaltoProcessor processor;
            loadClickKit (processor, folder.path(), rate);

            const auto events = MidiEventList::fromMidiFile (onsetGroove(), rate);
            // A tail of 0.5 s is given, so the length is fixed beforehand and does not depend on
            // how the sound decays.
            const auto audio = renderToMemory (processor, events, { rate, block, 0.5, false });

            std::vector<juce::int64> expected;
            for (const int tick : ticks)
                expected.push_back (std::llround (secondsAt (tick) * rate));

            EXPECT_EQ (onsets (audio, 0), expected) << "rate " << rate << ", block " << block;
            // The last note's frame is itself rendered, hence the 1, and the tail follows it. That
            // frame is the last note-off, 60 ticks after the note-on at tick 3001, not the last
            // onset.
            EXPECT_EQ (audio.getNumSamples(), events.getLastNoteSample() + 1 + std::llround (0.5 * rate));
        }
    }
}

TEST (OfflineRender, TwoRendersOfTheSameInputAreBitIdentical)
{
    fixtures::TempFolder folder;
    const auto events = MidiEventList::fromMidiFile (onsetGroove(), 48000.0);

    // Each call builds a fresh processor, so the two renders share nothing but the event list and
    // the folder. Anything seeded from the clock, an address or an earlier run would make them
    // differ.
    auto renderOnce = [&] {
        KovaltoProcessor processor;
        loadClickKit (processor, folder.path(), 44100.0); // resampled: interpolation and all
        for (size_t i = 0; i < processor.pads.size(); ++i)
        {
            // The settings switch on the stages that carry state from sample to sample or draw
            // random values, where two runs are most likely to drift apart.
            auto& pad = processor.pads[i];
            pad.attack = 0.002f;
            pad.filterCutoff = 3000.0f;
            pad.reverbEnabled = true;
            // Pitched pads too, set after the load as in the editor: their pitched copies and
            // the hits with a detune of their own that read through the interpolator.
            pad.pitch = 3.7f * (float) (i % 3) - 3.7f;
            // The pitches come out as -3.7, 0 and 3.7 for pads 0, 1 and 2, then repeat. Pads 0, 4,
            // 8 and so on also get a random detune, so the pads cover pitch alone, detune alone,
            // both and neither.
            pad.randomPitch = i % 4 == 0 ? 30.0f : 0.0f;
        }
        auto audio = renderToMemory (processor, events, { 48000.0, 256, 1.0, true });
        // Without this check the test could pass while the pitched copies it means to cover were
        // not made at all.
        std::int64_t copies = 0;
        for (const auto& pad : processor.pads)
            copies += pad.pitchedCopyBytes();
        EXPECT_GT (copies, 0) << "no pad played a pitched copy";
        return audio;
    };

    const auto first = renderOnce();
    const auto second = renderOnce();
    ASSERT_EQ (first.getNumSamples(), second.getNumSamples());
    // Two silent renders would also be identical, so some sound has to be there before the
    // comparison means anything.
    ASSERT_GT (first.getMagnitude (0, first.getNumSamples()), 0.0f);

    // The bytes are compared, not the float values: 0.0f and -0.0f are equal as floats but differ
    // here.
    for (int c = 0; c < first.getNumChannels(); ++c)
        EXPECT_EQ (std::memcmp (first.getReadPointer (c), second.getReadPointer (c), sizeof (float) * (size_t) first.getNumSamples()), 0)
            << "channel " << c;
}

TEST (OfflineRender, StemsKeepEachPadOnItsBusAndTheMixHoldsThemAll)
{
    // Kick (bus 1) and snare (bus 2) only: their stems carry them, every other stem stays silent.
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    loadClickKit (processor, folder.path(), 48000.0);

    const auto events = MidiEventList::fromMidiFile (makeMidi ({ { 1, 0, 36 }, { 1, 240, 38 }, { 1, 480, 36 } }, { { 0, 120.0 } }), 48000.0);
    const auto audio = renderToMemory (processor, events, { 48000.0, 128, 0.1, true });
    // The main pair plus one stereo pair for each of the seven buses: 2 + 7 * 2 = 16.
    ASSERT_EQ (audio.getNumChannels(), 16);

    // A tick is 50 frames at 120 BPM and 48 kHz, so ticks 0, 240 and 480 start at frames 0, 12000
    // and 24000. Channel 0 belongs to the mix and shows all three hits; the stems below split them
    // between the two buses.
    EXPECT_EQ (onsets (audio, 0), (std::vector<juce::int64> { 0, 12000, 24000 }));
    EXPECT_EQ (onsets (audio, StemMixer::firstStemChannel (1)), (std::vector<juce::int64> { 0, 24000 }));
    EXPECT_EQ (onsets (audio, StemMixer::firstStemChannel (2)), (std::vector<juce::int64> { 12000 }));

    // Exactly 0.0f is expected, so even a trace of a pad leaking into another stem fails.
    for (const int silentBus : { 0, 3, 4, 5, 6 })
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (audio.getMagnitude (StemMixer::firstStemChannel (silentBus) + c, 0, audio.getNumSamples()), 0.0f)
                << "bus " << silentBus;

    // Without stems the same pads play through the main pair.
    const auto mixed = renderToMemory (processor, events, { 48000.0, 128, 0.1, false });
    ASSERT_EQ (mixed.getNumChannels(), 2);
    EXPECT_EQ (onsets (mixed, 0), (std::vector<juce::int64> { 0, 12000, 24000 }));
}

TEST (OfflineRender, StemsAddUpToTheMixUnderAnyMasterSetting)
{
    // Pads on the main bus, on auxiliary buses and on a bus that does not exist, with reverb and
    // pan, through master volumes and pans; at volume 2 the pads add up beyond full scale.
    struct Case
    {
        // The name shown by SCOPED_TRACE when a case fails. The last field says whether the stems'
        // sum should pass 1.0, which proves that a loud case really reaches the clip.
        const char* what;
        float volume, pan;
        bool limiter;
        bool beyondFullScale;
    };

    const Case cases[] = {
        { "defaults", 1.0f, 0.0f, true, false },
        { "quiet, panned left", 0.4f, -0.7f, true, false },
        { "loud without the clip", 2.0f, 0.3f, false, true },
        { "loud with the clip", 2.0f, 0.3f, true, true },
    };

    fixtures::TempFolder folder;
    // A decaying stereo sine of 0.2 s that starts just under 0.6. The first four hits fall at
    // frames 0, 250, 350 and 450, so they overlap and their levels add up.
    const auto tone = fixtures::writeWav (folder.file ("tone.wav"), fixtures::makeBuffer (2, 9600, [] (int i) {
        return 0.6f * std::sin (0.05f * (float) i) * std::exp (-(float) i / 3000.0f);
    }), 48000.0, 32);
    const auto events = MidiEventList::fromMidiFile (
        makeMidi ({ { 1, 0, 36 }, { 1, 5, 38 }, { 1, 7, 42 }, { 1, 9, 45 }, { 1, 240, 36 }, { 1, 241, 42 } }, { { 0, 120.0 } }), 48000.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KovaltoProcessor processor;
        // Bus 9 lies outside the seven that exist, so its pad has to turn up in the main stem; if
        // it were dropped or written elsewhere, the stems would no longer add up to the mix.
        const int buses[] = { 1, 0, 3, 9 }; // pads 0..3: Kick, main, HiHat, none such (main)
        for (int i = 0; i < 4; ++i)
        {
            auto& pad = processor.pads[(size_t) i];
            ASSERT_TRUE (pad.loadSample (tone, processor.formatManager));
            pad.outputBus = buses[i];
            pad.pan = -0.5f + 0.3f * (float) i;
            pad.reverbEnabled = i == 2;
        }
        processor.masterVolume = c.volume;
        processor.masterPan = c.pan;
        processor.limiterEnabled = c.limiter;

        // Both renders use the same processor, one after the other. Voices or reverb left ringing
        // by the first would appear as a difference in the second.
        const auto withStems = renderToMemory (processor, events, { 48000.0, 256, 0.5, true });
        const auto mixOnly = renderToMemory (processor, events, { 48000.0, 256, 0.5, false });
        ASSERT_EQ (withStems.getNumSamples(), mixOnly.getNumSamples());
        EXPECT_EQ (processor.limiterEnabled.load(), c.limiter) << "the render leaves the master as it found it";

        EXPECT_GT (withStems.getMagnitude (StemMixer::firstStemChannel (0), 0, withStems.getNumSamples()), 0.05f) << "main";
        EXPECT_GT (withStems.getMagnitude (StemMixer::firstStemChannel (1), 0, withStems.getNumSamples()), 0.05f) << "Kick";
        EXPECT_GT (withStems.getMagnitude (StemMixer::firstStemChannel (3), 0, withStems.getNumSamples()), 0.05f) << "HiHat";

        float largestStemSum = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < withStems.getNumSamples(); ++i)
            {
                // The stems are added one frame at a time, with the main bus's own stem among
                // them; channels 0 and 1 hold the finished mix and stay out of the sum.
                float sum = 0.0f;
                for (int bus = 0; bus < StemMixer::numBuses; ++bus)
                    sum += withStems.getSample (StemMixer::firstStemChannel (bus) + ch, i);
                largestStemSum = std::max (largestStemSum, std::abs (sum));

                const float mix = withStems.getSample (ch, i);
                // The clip acts on the sum, not on each stem. A sum of 1.3 gives a mix of 1.0 with
                // the limiter on and 1.3 with it off, while the stems keep their full level in
                // both cases.
                const float expected = c.limiter ? juce::jlimit (-1.0f, 1.0f, sum) : sum;
                // The small tolerance leaves room for float rounding, as adding the same values in
                // another order can change the last bits.
                ASSERT_NEAR (mix, expected, 1.0e-5f) << "channel " << ch << " frame " << i;
                ASSERT_NEAR (mixOnly.getSample (ch, i), mix, 1.0e-5f) << "the mix with stems and without, channel " << ch
                                                                      << " frame " << i;
            }
        }

        EXPECT_EQ (largestStemSum > 1.0f, c.beyondFullScale) << largestStemSum;
    }
}

TEST (OfflineRender, WithoutATailTheRenderRingsOutTheSameAtEveryBlockSize)
{
    // A hit decaying by 20 dB every 0.1 s falls below -90 dBFS about 0.45 s after it starts.
    constexpr double rate = 8000.0;
    fixtures::TempFolder folder;
    const auto decay = fixtures::writeWav (folder.file ("decay.wav"), fixtures::makeBuffer (1, 8000, [] (int i) {
        return std::pow (10.0f, -(float) i / 800.0f);
    }), rate, 32);
    // 40 s of constant level, longer than the 30 s limit, so the render has to be stopped by the
    // limit and not by the sample's end.
    const auto steady = fixtures::writeWav (folder.file ("steady.wav"), fixtures::constant (1, 40 * 8000, 0.5f), rate, 32);

    const auto events = MidiEventList::fromMidiFile (makeMidi ({ { 1, 0, 36 } }, { { 0, 120.0 } }), rate);
    const auto lastNote = events.getLastNoteSample();
    const auto quiet = (juce::int64) (OfflineRenderer::ringOutQuietSeconds * rate);

    // The first block size sets the length and the others have to match it. A block of 65536
    // frames is over 8 s at this rate, longer than the whole ring-out, so the end must be found
    // inside a block.
    juce::int64 ringOutLength = -1;
    for (const int block : { 1, 64, 4096, 65536 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        KovaltoProcessor processor;
        ASSERT_TRUE (processor.pads[0].loadSample (decay, processor.formatManager));
        processor.pads[0].attack = 0.0f;
        processor.pads[0].release = 0.0f;
        processor.pads[0].oneShot = true;

        // std::nullopt in place of a tail asks the render to go on until the sound has died away.
        const auto audio = renderToMemory (processor, events, { rate, block, std::nullopt, false });
        const auto length = (juce::int64) audio.getNumSamples();
        if (ringOutLength < 0)
            ringOutLength = length;
        EXPECT_EQ (length, ringOutLength);

        // The last loud frame comes exactly half a second before the end.
        int lastLoud = -1;
        // A frame is loud if either channel reaches the level, so both sides have to be quiet
        // before the half second counts.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (0, i)) >= OfflineRenderer::ringOutLevel || std::abs (audio.getSample (1, i)) >= OfflineRenderer::ringOutLevel)
                lastLoud = i;
        EXPECT_EQ (length, lastLoud + 1 + quiet);
        // 0.4 s is frame 3200, well past the note-off at frame 500 (60 ticks at 120 BPM). The
        // decay itself reaches -90 dB at frame 3600.
        EXPECT_GT (lastLoud, (int) (0.4 * rate)) << "the decay rings on past the last note";
        EXPECT_GT (lastLoud, (int) lastNote);
    }

    // A sound that never falls quiet stops 30 s after the last note.
    KovaltoProcessor processor;
    ASSERT_TRUE (processor.pads[0].loadSample (steady, processor.formatManager));
    const auto audio = renderToMemory (processor, events, { rate, 4096, std::nullopt, false });
    // With the note-off at frame 500 and 30 s at 8000 Hz, the length is 500 + 1 + 240000 = 240501
    // frames.
    EXPECT_EQ (audio.getNumSamples(), lastNote + 1 + (juce::int64) (OfflineRenderer::maxRingOutSeconds * rate));
}
