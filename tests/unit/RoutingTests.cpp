#include "support/EngineHarness.h"
#include "support/RoutingCases.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // One pad (the Kick, note 36) holding a constant sample, played once into a buffer of a given width.
    struct RoutedHit
    {
        fixtures::TempFolder folder;
        KovaltoProcessor processor;

        explicit RoutedHit (int outputBus, bool multiOut = true)
        {
            harness::loadInto (processor.pads[0], processor.formatManager, folder, "hit.wav", fixtures::constant (2, 4096, 0.5f));
            processor.pads[0].outputBus = outputBus;
            processor.pads[0].attack = 0.0f;
            processor.multiOut = multiOut;
            processor.prepareToPlay (44100.0, 512);
        }

        juce::AudioBuffer<float> play (int channels)
        {
            auto midi = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) } });
            auto out = harness::renderBlock (processor, channels, 512, midi);
            processor.releaseResources(); // silent again for the next hit
            return out;
        }
    };
}

TEST (Routing, EveryPadSoundsOnItsBusPairOrOnMainAndNowhereElseInEveryHostLayout)
{
    // Constant 0.5 through the pad's centre pan: 0.35 on a bus pair and on the main pair (the
    // master's centred balance passes it at unity).
    for (const bool multiOut : { false, true })
    {
        for (int bus = 0; bus <= routing::numBuses; ++bus) // bus 7 does not exist: main
        {
            RoutedHit hit (bus, multiOut);

            // One instance through every layout in turn, as a host switches outputs on and off.
            for (const auto& layout : routing::hostLayouts())
            {
                SCOPED_TRACE (juce::String (layout.name) + ", multiOut " + (multiOut ? "on" : "off") + ", bus "
                              + juce::String (bus));
                ASSERT_TRUE (hit.processor.setBusesLayout (routing::toBusesLayout (layout)));
                hit.processor.prepareToPlay (44100.0, 512);
                ASSERT_EQ (hit.processor.getTotalNumOutputChannels(), routing::numChannels (layout));

                const int first = routing::expectedFirstChannel (layout, multiOut, bus);
                EXPECT_TRUE (routing::soundsOnlyOnPair (hit.play (routing::numChannels (layout)), first, 0.2f));
                EXPECT_EQ (hit.processor.levelLeft.load() > 0.2f, first == 0) << "the meter shows only the main pair";
            }
        }
    }
}

TEST (Routing, ALayoutChangeWithoutANewPrepareMovesThePads)
{
    // JUCE tells the processor of every layout change; a host need not prepare again before the next block.
    RoutedHit hit (5); // Cymbals
    const auto& hiHatOff = routing::hostLayouts()[2];
    ASSERT_TRUE (hit.processor.setBusesLayout (routing::toBusesLayout (hiHatOff)));
    EXPECT_TRUE (routing::soundsOnlyOnPair (hit.play (12), 8, 0.2f));
}

TEST (Routing, ABufferNarrowerThanTheLayoutSendsPadsWhosePairItLacksToMain)
{
    struct Case
    {
        int channels;
        int outputBus;
        std::set<int> soundingChannels;
    };

    // The processor's layout has all seven pairs; these buffers hold fewer channels than it.
    const Case cases[] = {
        { 2, 0, { 0, 1 } }, { 2, 1, { 0, 1 } }, { 2, 6, { 0, 1 } },
        { 6, 2, { 4, 5 } }, { 6, 3, { 0, 1 } }, { 3, 1, { 0, 1 } }, { 4, 1, { 2, 3 } },
        // No such bus: the main pair.
        { 14, 7, { 0, 1 } }, { 14, 100, { 0, 1 } }, { 14, -1, { 0, 1 } },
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

TEST (Routing, ANewInstancePlaysEveryDefaultPadThroughTheMainPair)
{
    KovaltoProcessor processor;
    EXPECT_FALSE (processor.multiOut.load());

    fixtures::TempFolder folder;
    for (int i = 0; i < processor.getNumPads(); ++i)
        harness::loadInto (processor.pads[(size_t) i], processor.formatManager, folder, "hit" + juce::String (i) + ".wav",
                           fixtures::constant (2, 1024, 0.1f));
    processor.prepareToPlay (44100.0, 512);

    juce::MidiBuffer midi;
    for (int i = 0; i < processor.getNumPads(); ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, processor.pads[(size_t) i].midiNote.load(), (juce::uint8) 127), 0);

    EXPECT_TRUE (routing::soundsOnlyOnPair (harness::renderBlock (processor, 14, 512, midi), 0, 0.1f));
}

TEST (Routing, AuxiliaryPairsBypassTheMasterSectionAndItsMeter)
{
    // Each as a new instance has it, and as a state from before the master volume reached them.
    for (const bool volumeOnEveryBus : { true, false })
    {
        SCOPED_TRACE (volumeOnEveryBus ? "master volume on every bus" : "master volume on the main pair");
        RoutedHit hit (1);
        hit.processor.masterVolume = 0.25f;
        hit.processor.masterPan = -1.0f;
        hit.processor.masterVolumeOnEveryBus = volumeOnEveryBus;
        const auto out = hit.play (14);

        // Constant 0.5 at full velocity through the centre pan: 0.5 * cos (pi / 4), untouched by the
        // master's pan and meter, and scaled by its volume when that reaches every bus.
        const float expected = 0.5f * std::sqrt (0.5f) * (volumeOnEveryBus ? 0.25f : 1.0f);
        EXPECT_NEAR (out.getSample (2, 100), expected, 1.0e-5f);
        EXPECT_NEAR (out.getSample (3, 100), expected, 1.0e-5f);
        EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f);
        EXPECT_EQ (out.getMagnitude (1, 0, 512), 0.0f);
        EXPECT_EQ (hit.processor.levelLeft.load(), 0.0f);
        EXPECT_EQ (hit.processor.levelRight.load(), 0.0f);
    }
}

TEST (Routing, TheMainPairGoesThroughTheMasterSection)
{
    // A pad routed to bus 0, and one routed to an auxiliary bus while multiOut is off.
    for (const auto& [bus, multiOut] : { std::pair { 0, true }, std::pair { 3, false } })
    {
        SCOPED_TRACE ("bus " + std::to_string (bus));
        RoutedHit hit (bus, multiOut);
        hit.processor.masterVolume = 0.5f;
        const auto out = hit.play (14);

        // The pad's centre pan times the master's volume (its centred balance passes at unity).
        const float expected = 0.5f * std::sqrt (0.5f) * 0.5f;
        EXPECT_NEAR (out.getSample (0, 100), expected, 1.0e-5f);
        EXPECT_NEAR (hit.processor.levelLeft.load(), expected, 1.0e-5f);
    }
}
