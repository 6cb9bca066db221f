#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using Events = std::vector<std::pair<int, juce::MidiMessage>>;

    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    const int within5ms = (int) (0.005 * rate);
    const int within3ms = (int) (0.003 * rate);
    // The largest step a 3 ms fade of two overlapping hits (0.71 on the main pair) takes, and some.
    constexpr float fadeStep = 0.0075f;

    juce::MidiMessage on (int note, int channel = 1) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 127); }

    // A kit of four pads, each sounding in its own way, played block by block through the
    // processor's main pair:
    //   36  one-shot, a two-second constant
    //   38  gated (one-shot off), the same constant
    //   42  a 32-frame burst into a large reverb: rings long after its hit
    //   46  one voice, the constant: a retrigger leaves the cut hit fading
    struct Session
    {
        fixtures::TempFolder folder;
        KovaltoProcessor processor;
        int framesPlayed = 0;

        Session()
        {
            const auto constant = fixtures::writeWav (folder.file ("long.wav"), fixtures::constant (1, 2 * (int) rate, 0.5f), rate, 32);
            const auto burst = fixtures::writeWav (folder.file ("burst.wav"), fixtures::constant (1, 32, 0.5f), rate, 32);
            const juce::File files[] = { constant, constant, burst, constant };

            for (int i = 0; i < 4; ++i)
            {
                auto& pad = processor.pads[(size_t) i];
                EXPECT_TRUE (pad.loadSample (files[i], processor.formatManager));
                pad.attack = 0.0f;
            }
            processor.pads[1].oneShot = false;
            processor.pads[2].reverbEnabled = true;
            processor.pads[2].reverbSize = 0.8f;
            processor.pads[3].voices = 1;
            processor.limiterEnabled = false;
            processor.setNonRealtime (true); // rendered as fast as the test runs, as a bounce is
            processor.prepareToPlay (rate, blockSize);
        }

        // `frames` more frames (whole blocks), with `events` at frames counted from the start of
        // the session; returns the main pair.
        juce::AudioBuffer<float> play (int frames, const Events& events = {})
        {
            const int blocks = (frames + blockSize - 1) / blockSize;
            juce::AudioBuffer<float> out (2, blocks * blockSize);

            for (int b = 0; b < blocks; ++b)
            {
                juce::MidiBuffer midi;
                for (const auto& [frame, message] : events)
                    if (frame >= framesPlayed && frame < framesPlayed + blockSize)
                        midi.addEvent (message, frame - framesPlayed);

                const auto block = harness::renderBlock (processor, 2, blockSize, midi);
                for (int c = 0; c < 2; ++c)
                    out.copyFrom (c, b * blockSize, block, c, 0, blockSize);
                framesPlayed += blockSize;
            }

            return out;
        }
    };

    float largestStep (const juce::AudioBuffer<float>& buffer, int from, int to)
    {
        float step = 0.0f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = std::max (1, from); i < to; ++i)
                step = std::max (step, std::abs (buffer.getSample (c, i) - buffer.getSample (c, i - 1)));
        return step;
    }

    float peakFrom (const juce::AudioBuffer<float>& buffer, int from)
    {
        return std::max (buffer.getMagnitude (0, from, buffer.getNumSamples() - from),
                         buffer.getMagnitude (1, from, buffer.getNumSamples() - from));
    }

    struct SoundCase
    {
        const char* what;
        Events leadIn;  // frames from the start; the controller comes at frame `at`
        int at;
    };

    // Each way a pad can still be sounding when a host pulls the plug.
    const SoundCase soundingPads[] = {
        { "a one-shot hit", { { 0, on (36) } }, 3000 },
        { "a held gate hit", { { 0, on (38) } }, 3000 },
        { "two overlapping hits", { { 0, on (36) }, { 1000, on (36) } }, 3000 },
        { "a reverb tail after its hit ended", { { 0, on (42) } }, 6000 },
        { "a hit cut by a retrigger, still fading", { { 0, on (46) }, { 2990, on (46) } }, 3000 },
    };
}

TEST (Panic, AllSoundOffSilencesEverythingWithin5msAtItsFrameWithoutAClick)
{
    for (const auto& c : soundingPads)
    {
        for (const int channel : { 1, 16 })
        {
            SCOPED_TRACE (juce::String (c.what) + ", channel " + juce::String (channel));
            Events events = c.leadIn;
            events.push_back ({ c.at, juce::MidiMessage::allSoundOff (channel) });

            Session panicked, reference;
            const auto out = panicked.play (c.at + 4 * blockSize, events);
            const auto untouched = reference.play (c.at + 4 * blockSize, c.leadIn);

            ASSERT_GT (untouched.getMagnitude (0, c.at - 100, 100), 1.0e-3f) << "sounding when the controller comes";

            for (int i = 0; i < c.at; ++i)
                ASSERT_EQ (out.getSample (0, i), untouched.getSample (0, i)) << "frame " << i << ", before the controller";

            EXPECT_EQ (peakFrom (out, c.at + within5ms), 0.0f);
            EXPECT_EQ (harness::channelPeaks (panicked.play (blockSize)), (std::vector<float> { 0.0f, 0.0f })) << "and stays silent";

            // No step beyond the sound's own motion and a fade's slope.
            const float ownMotion = largestStep (untouched, c.at - within5ms, c.at + within5ms);
            EXPECT_LT (largestStep (out, c.at, c.at + within5ms), ownMotion + fadeStep);
        }
    }
}

TEST (Panic, PadsPlayAgainAfterAllSoundOff)
{
    Session s;
    const float oneHit = s.play (blockSize, { { 0, on (36) } }).getSample (0, 100);
    ASSERT_GT (oneHit, 0.1f);

    // A hit on a silent pad in the same frame plays at once; a hit on a pad still fading out
    // starts as soon as it is quiet.
    const int at = s.framesPlayed + 100;
    const auto out = s.play (blockSize, { { at, juce::MidiMessage::allSoundOff (1) }, { at, on (38) }, { at + 10, on (36) } });
    const int local = 100;
    EXPECT_GT (std::abs (out.getSample (0, local)), 0.1f) << "pad 38 from the controller's frame on";
    EXPECT_NEAR (out.getSample (0, local + within3ms + 20), 2.0f * oneHit, 1.0e-4f) << "and pad 36 again a few ms later";
}

TEST (Panic, AllNotesOffReleasesGatedHitsOnly)
{
    Session s;
    s.play (blockSize, { { 0, on (36) }, { 10, on (38) }, { 20, on (38) } });
    s.play (blockSize, { { s.framesPlayed + 5, juce::MidiMessage::allNotesOff (7) } });
    s.play ((int) (0.4 * rate)); // the default release is 60 dB down after about 0.35 s

    EXPECT_TRUE (s.processor.pads[0].playing) << "the one-shot rings on";
    EXPECT_FALSE (s.processor.pads[1].playing) << "both gated hits released";
}

TEST (Panic, ResetSilencesARingingReverbTailAndLeavesNoneForTheNextHit)
{
    Session s;
    s.play (4096, { { 0, on (42) } });
    ASSERT_GT (peakFrom (s.play (blockSize), 0), 1.0e-3f) << "the reverb rings";

    s.processor.reset(); // what a VST3 host stopping processing comes to
    EXPECT_EQ (harness::channelPeaks (s.play (blockSize)), (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_EQ (harness::channelPeaks (s.play (blockSize)), (std::vector<float> { 0.0f, 0.0f }));

    // The next hit rings through an empty room, as on a fresh instance.
    const auto after = s.play (4096, { { s.framesPlayed, on (42) } });
    Session fresh;
    const auto reference = fresh.play (4096, { { 0, on (42) } });
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR (after.getSample (0, i), reference.getSample (0, i), 1.0e-6f) << "frame " << i;
}

TEST (Panic, PadsLeavingTheKitFadeOutWithin3msAndStayQuiet)
{
    for (const auto& c : soundingPads)
    {
        SCOPED_TRACE (c.what);
        Session s, reference;
        const auto before = s.play (c.at, c.leadIn);
        const auto untouched = reference.play (c.at + blockSize, c.leadIn);

        s.processor.setNumPads (0);
        const auto out = s.play (blockSize);
        EXPECT_EQ (peakFrom (out, within3ms), 0.0f);

        // The fade starts on the block after the kit shrank: no step there, nor after.
        const int lead = before.getNumSamples();
        const float ownMotion = largestStep (untouched, lead - within3ms, lead + within3ms);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (std::abs (out.getSample (ch, 0) - before.getSample (ch, lead - 1)), ownMotion + fadeStep);
        EXPECT_LT (largestStep (out, 0, within3ms + 2), ownMotion + fadeStep);

        // Back in the kit, they do not pick up where they were.
        s.processor.setNumPads (KovaltoProcessor::defaultNumPads);
        EXPECT_EQ (harness::channelPeaks (s.play (blockSize)), (std::vector<float> { 0.0f, 0.0f }));
    }
}

TEST (Panic, EditorPressesForPadsOutOfTheKitAreDropped)
{
    Session s;
    s.processor.pads[3].requestTrigger (1.0f); // pressed just before the kit shrinks
    s.processor.setNumPads (2);
    s.play (blockSize);
    s.processor.pads[2].requestTrigger (1.0f); // pressed while out of the kit
    s.play (blockSize);

    s.processor.setNumPads (KovaltoProcessor::defaultNumPads);
    EXPECT_EQ (harness::channelPeaks (s.play (blockSize)), (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_FALSE (s.processor.pads[2].playing);
    EXPECT_FALSE (s.processor.pads[3].playing);

    // Presses made now are heard.
    s.processor.pads[3].requestTrigger (1.0f);
    EXPECT_GT (peakFrom (s.play (blockSize), 0), 0.1f);
}
