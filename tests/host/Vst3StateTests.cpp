#include "host/HostedPlugin.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using host::HostedPlugin;

namespace
{
    std::unique_ptr<HostedPlugin> loadPreparedVst3()
    {
        juce::String error;
        auto hosted = HostedPlugin::loadPreparedVst3 (error);
        EXPECT_NE (hosted, nullptr) << error;
        return hosted;
    }

    // A kit with a sample on pad 12, as the editor would leave it.
    juce::MemoryBlock hostStateWithSample (const juce::File& sample)
    {
        juce::XmlElement root ("KovaltoState");
        root.setAttribute ("numPads", 13);
        auto* pad = root.createNewChildElement ("Pad");
        pad->setAttribute ("index", 12);
        pad->setAttribute ("midiNote", 70);
        pad->setAttribute ("volume", 0.5);
        pad->setAttribute ("pan", -1.0);
        pad->setAttribute ("pitch", 12.0);
        pad->setAttribute ("samplePath", sample.getFullPathName());
        return host::vst3HostState (root);
    }
}

TEST (Vst3HostState, ASavedStateRestoredIntoAFreshInstancePlaysTheSameSampleTheSameWay)
{
    fixtures::TempFolder folder;
    const auto sample = fixtures::writeWav (folder.file ("tone.wav"), fixtures::constant (2, 2000, 0.8f));

    auto first = loadPreparedVst3();
    ASSERT_NE (first, nullptr);
    const auto seed = hostStateWithSample (sample);
    first->plugin().setStateInformation (seed.getData(), (int) seed.getSize());

    juce::MemoryBlock saved;
    first->plugin().getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    const std::vector<host::TimedMidi> note { { 10, juce::MidiMessage::noteOn (1, 70, (juce::uint8) 127) } };
    const auto fromFirst = host::renderBlocks (first->plugin(), 512, 6, note);
    first.reset();

    auto fresh = loadPreparedVst3();
    ASSERT_NE (fresh, nullptr);
    fresh->plugin().setStateInformation (saved.getData(), (int) saved.getSize());
    const auto fromFresh = host::renderBlocks (fresh->plugin(), 512, 6, note);

    // The sample at half volume, panned hard left, an octave up (so half as long), on the main
    // pair, whose master pan at centre passes each side at sqrt(1/2).
    const auto& audio = fromFresh.audio;
    // Its level is read mid-hit: transposed band-limited, the hit's square edges ring a little.
    const float expectedPeak = 0.8f * 0.5f * std::sqrt (0.5f);
    EXPECT_NEAR (audio.getSample (0, 10 + 500), expectedPeak, 0.01f);
    EXPECT_LT (host::peak (audio, 1, 1), 1.0e-6f);
    EXPECT_NEAR (host::framesAbove (audio, 0, 0.5f * expectedPeak), 1000, 50);
    EXPECT_LT (host::peak (audio, 2), 1.0e-6f) << "pad 12 plays on the main pair";

    ASSERT_EQ (fromFirst.audio.getNumChannels(), audio.getNumChannels());
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_NEAR (audio.getSample (c, i), fromFirst.audio.getSample (c, i), 1.0e-6f) << "channel " << c << " frame " << i;
}

// Hosts that trust the tail keep an export running until the kit's longest ring has ended.
TEST (Vst3HostState, ReportsTheTailOfTheRestoredKit)
{
    auto hosted = loadPreparedVst3();
    ASSERT_NE (hosted, nullptr);
    const double rate = hosted->getSampleRate();
    const double ln1000 = std::log (1000.0);
    EXPECT_NEAR (hosted->plugin().getTailLengthSeconds(), 0.05 * ln1000, 1.0 / rate) << "the default release";

    juce::XmlElement root ("KovaltoState");
    root.setAttribute ("numPads", 13);
    auto* pad = root.createNewChildElement ("Pad");
    pad->setAttribute ("index", 12);
    pad->setAttribute ("release", 1.5);
    pad->setAttribute ("reverbEnabled", 1);
    pad->setAttribute ("reverbSize", 0.7);
    const auto state = host::vst3HostState (root);
    hosted->plugin().setStateInformation (state.getData(), (int) state.getSize());

    // The release, then the reverb's ring (a little over two seconds at this size).
    const double tail = hosted->plugin().getTailLengthSeconds();
    EXPECT_GT (tail, 1.5 * ln1000 + 2.0);
    EXPECT_LT (tail, 1.5 * ln1000 + 3.0);
}
