// Which outputs the built bundles play each pad on, as hosts switch outputs on and off and the
// kit's separate-outputs setting is off or on.

#include "host/BundleFormats.h"
#include "host/HostedPlugin.h"
#include "support/RoutingCases.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using host::HostedPlugin;

namespace
{
    // One pad on each bus, and one on a bus that does not exist: (pad index, note, bus).
    struct RoutedPad
    {
        int index, note, bus;
    };

    constexpr RoutedPad routedPads[] = {
        { 12, 60, 0 }, { 0, 36, 1 }, { 1, 38, 2 }, { 2, 42, 3 }, { 4, 45, 4 }, { 7, 49, 5 }, { 9, 39, 6 }, { 13, 61, 7 },
    };

    // The plug-in's own state: the pads above holding a steady tone, and the output setting.
    juce::MemoryBlock routedKitState (const juce::File& sample, bool multiOut)
    {
        juce::XmlElement root ("KovaltoState");
        root.setAttribute ("numPads", 14);
        root.setAttribute ("multiOut", multiOut ? 1 : 0);

        for (const auto& routed : routedPads)
        {
            auto* pad = root.createNewChildElement ("Pad");
            pad->setAttribute ("index", routed.index);
            pad->setAttribute ("midiNote", routed.note);
            pad->setAttribute ("outputBus", routed.bus);
            pad->setAttribute ("attack", 0.0);
            pad->setAttribute ("samplePath", sample.getFullPathName());
        }

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (root, state);
        return state;
    }

    class HostedRouting : public ::testing::TestWithParam<host::BundleFormat>
    {
    protected:
        void SetUp() override
        {
            if (! GetParam().built)
                GTEST_SKIP() << "this build makes no " << GetParam().name << " bundle";

            sample = fixtures::writeWav (folder.file ("tone.wav"), fixtures::constant (2, 4096, 0.5f));
            juce::String error;
            hosted = GetParam().load (error, 44100.0, 512);
            ASSERT_NE (hosted, nullptr) << error;
        }

        // Each layout the host can set: LV2 ports are fixed, so an LV2 host has them all.
        std::vector<routing::HostLayout> layouts() const
        {
            const auto& all = routing::hostLayouts();
            if (hosted->isLv2())
                return { all[0] };
            return { all.begin(), all.end() };
        }

        // One hit of a pad, on fresh voices, into every channel the layout has.
        juce::AudioBuffer<float> hit (int note)
        {
            auto& plugin = hosted->plugin();
            plugin.releaseResources();
            plugin.setRateAndBufferSizeDetails (44100.0, 512);
            plugin.prepareToPlay (44100.0, 512);
            return host::renderBlocks (plugin, 512, 2, { { 10, juce::MidiMessage::noteOn (1, note, (juce::uint8) 127) } }).audio;
        }

        fixtures::TempFolder folder;
        juce::File sample;
        std::unique_ptr<HostedPlugin> hosted;
    };
}

TEST_P (HostedRouting, EveryPadSoundsOnItsBusPairOrOnMainAndNowhereElse)
{
    auto& plugin = hosted->plugin();

    for (const auto& layout : layouts())
    {
        plugin.releaseResources(); // a host switches outputs only while the plug-in is stopped
        ASSERT_TRUE (hosted->setLayoutAndPrepare (routing::toBusesLayout (layout)));
        ASSERT_EQ (plugin.getTotalNumOutputChannels(), routing::numChannels (layout)) << layout.name;

        for (const bool multiOut : { false, true })
        {
            const auto state = hosted->hostStateWith (routedKitState (sample, multiOut));
            ASSERT_GT (state.getSize(), 0u) << "the host's state has no place for the plug-in's own";
            plugin.setStateInformation (state.getData(), (int) state.getSize());

            for (const auto& routed : routedPads)
            {
                SCOPED_TRACE (juce::String (layout.name) + ", multiOut " + (multiOut ? "on" : "off") + ", bus "
                              + juce::String (routed.bus));
                const int first = routing::expectedFirstChannel (layout, multiOut, routed.bus);
                // 0.5 through the pad's centre pan, and the master's as well on the main pair.
                EXPECT_TRUE (routing::soundsOnlyOnPair (hit (routed.note), first, 0.2f));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedRouting, ::testing::ValuesIn (host::bundleFormats), host::bundleFormatName);
