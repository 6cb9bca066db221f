#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // One pad (the Kick, note 36) holding a constant sample, played once into a buffer of a given width.
    struct RoutedHit
    {
        fixtures::TempFolder folder;
        KovaltoProcessor processor;

        explicit RoutedHit (int outputBus)
        {
            harness::loadInto (processor.pads[0], processor.formatManager, folder, "hit.wav", fixtures::constant (2, 4096, 0.5f));
            processor.pads[0].outputBus = outputBus;
            processor.pads[0].attack = 0.0f;
            processor.prepareToPlay (44100.0, 512);
        }

        juce::AudioBuffer<float> play (int channels)
        {
            auto midi = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) } });
            return harness::renderBlock (processor, channels, 512, midi);
        }
    };
}

TEST (Routing, APadLandsOnThePairOfItsBusWhenTheBufferHasIt)
{
    struct Case
    {
        int channels;
        int outputBus;
        std::set<int> soundingChannels;
    };

    const Case cases[] = {
        // Only the main pair: everything plays through it.
        { 2, 0, { 0, 1 } }, { 2, 1, { 0, 1 } }, { 2, 6, { 0, 1 } },
        // All seven pairs: bus d sits on channels 2d and 2d + 1.
        { 14, 0, { 0, 1 } }, { 14, 1, { 2, 3 } }, { 14, 3, { 6, 7 } }, { 14, 6, { 12, 13 } },
        // No such bus: the main pair.
        { 14, 7, { 0, 1 } }, { 14, 100, { 0, 1 } }, { 14, -1, { 0, 1 } },
        // The pair is found from the bus index alone: with the last buses off, their pads fall back.
        { 6, 2, { 4, 5 } }, { 6, 3, { 0, 1 } }, { 3, 1, { 0, 1 } }, { 4, 1, { 2, 3 } },
        // A mono buffer gets the left channel.
        { 1, 0, { 0 } }, { 1, 4, { 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("channels " + std::to_string (c.channels) + ", bus " + std::to_string (c.outputBus));
        RoutedHit hit (c.outputBus);
        const auto peaks = harness::channelPeaks (hit.play (c.channels));

        for (int ch = 0; ch < c.channels; ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            if (c.soundingChannels.count (ch) == 1)
                EXPECT_GT (peaks[(size_t) ch], 0.2f); // 0.5 through the pad's pan (and the master's on the main pair)
            else
                EXPECT_EQ (peaks[(size_t) ch], 0.0f);
        }
    }
}

TEST (Routing, AuxiliaryPairsBypassTheMasterSectionAndItsMeter)
{
    RoutedHit hit (1);
    hit.processor.masterVolume = 0.25f;
    const auto out = hit.play (14);

    // Constant 0.5 at full velocity through the centre pan: 0.5 * cos (pi / 4), untouched by the master.
    EXPECT_NEAR (out.getSample (2, 100), 0.5f * std::sqrt (0.5f), 1.0e-5f);
    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_EQ (out.getMagnitude (1, 0, 512), 0.0f);
    EXPECT_EQ (hit.processor.levelLeft.load(), 0.0f);
    EXPECT_EQ (hit.processor.levelRight.load(), 0.0f);
}

TEST (Routing, TheMainPairGoesThroughTheMasterSection)
{
    RoutedHit hit (0);
    hit.processor.masterVolume = 0.5f;
    const auto out = hit.play (14);

    // The pad's centre pan times the master's centre pan and volume.
    const float expected = 0.5f * std::sqrt (0.5f) * std::sqrt (0.5f) * 0.5f;
    EXPECT_NEAR (out.getSample (0, 100), expected, 1.0e-5f);
    EXPECT_NEAR (hit.processor.levelLeft.load(), expected, 1.0e-5f);
}
