#include "RenderFixtures.h"

#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace renderfixtures;

namespace
{
    // Notes of four pads on two tracks, over a tempo change, at ticks that fall between frames
    // and across block edges.
    juce::MidiFile onsetGroove()
    {
        return makeMidi ({ { 1, 0, 36 }, { 1, 1, 38 }, { 2, 7, 42 }, { 1, 480, 36 }, { 2, 481, 46 },
                           { 1, 1000, 38 }, { 2, 1919, 42 }, { 1, 1920, 36 }, { 2, 1933, 46 }, { 1, 3001, 38 } },
                         { { 0, 120.0 }, { 1920, 97.0 } });
    }

    double secondsAt (int tick)
    {
        return tick <= 1920 ? tick / 480.0 * 0.5 : 1920 / 480.0 * 0.5 + (tick - 1920) / 480.0 * (60.0 / 97.0);
    }
}

TEST (OfflineRender, EveryNoteStartsAtItsExactFrameAtAnyRateAndBlockSize)
{
    const int ticks[] = { 0, 1, 7, 480, 481, 1000, 1919, 1920, 1933, 3001 };

    for (const double rate : { 44100.0, 48000.0 })
    {
        for (const int block : { 64, 4096 })
        {
            fixtures::TempFolder folder;
            KovaltoProcessor processor;
            loadClickKit (processor, folder.path(), rate);

            const auto events = MidiEventList::fromMidiFile (onsetGroove(), rate);
            const auto audio = renderToMemory (processor, events, { rate, block, 0.5, false });

            std::vector<juce::int64> expected;
            for (const int tick : ticks)
                expected.push_back (std::llround (secondsAt (tick) * rate));

            EXPECT_EQ (onsets (audio, 0), expected) << "rate " << rate << ", block " << block;
            EXPECT_EQ (audio.getNumSamples(), events.getLastNoteSample() + 1 + std::llround (0.5 * rate));
        }
    }
}

TEST (OfflineRender, TwoRendersOfTheSameInputAreBitIdentical)
{
    fixtures::TempFolder folder;
    const auto events = MidiEventList::fromMidiFile (onsetGroove(), 48000.0);

    auto renderOnce = [&] {
        KovaltoProcessor processor;
        loadClickKit (processor, folder.path(), 44100.0); // resampled: interpolation and all
        for (auto& pad : processor.pads)
        {
            pad.attack = 0.002f;
            pad.filterCutoff = 3000.0f;
            pad.reverbEnabled = true;
        }
        return renderToMemory (processor, events, { 48000.0, 256, 1.0, true });
    };

    const auto first = renderOnce();
    const auto second = renderOnce();
    ASSERT_EQ (first.getNumSamples(), second.getNumSamples());
    ASSERT_GT (first.getMagnitude (0, first.getNumSamples()), 0.0f);

    for (int c = 0; c < first.getNumChannels(); ++c)
        EXPECT_EQ (std::memcmp (first.getReadPointer (c), second.getReadPointer (c), sizeof (float) * (size_t) first.getNumSamples()), 0)
            << "channel " << c;
}

TEST (OfflineRender, AllBusesKeepEachPadOnItsOwnPairAndTheMainPairSilent)
{
    // Kick (bus 1) and snare (bus 2) only: their pairs carry them, nothing else sounds.
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    loadClickKit (processor, folder.path(), 48000.0);

    const auto events = MidiEventList::fromMidiFile (makeMidi ({ { 1, 0, 36 }, { 1, 240, 38 }, { 1, 480, 36 } }, { { 0, 120.0 } }), 48000.0);
    const auto audio = renderToMemory (processor, events, { 48000.0, 128, 0.1, true });
    ASSERT_EQ (audio.getNumChannels(), 14);

    const auto kick = onsets (audio, 2);
    EXPECT_EQ (kick, (std::vector<juce::int64> { 0, 24000 }));
    EXPECT_EQ (onsets (audio, 4), (std::vector<juce::int64> { 12000 }));

    for (const int silent : { 0, 1, 6, 7, 8, 9, 10, 11, 12, 13 })
        EXPECT_EQ (audio.getMagnitude (silent, 0, audio.getNumSamples()), 0.0f) << "channel " << silent;

    // Without the auxiliary buses the same pads fall back to the main pair.
    const auto mixed = renderToMemory (processor, events, { 48000.0, 128, 0.1, false });
    ASSERT_EQ (mixed.getNumChannels(), 2);
    EXPECT_EQ (onsets (mixed, 0), (std::vector<juce::int64> { 0, 12000, 24000 }));
}
