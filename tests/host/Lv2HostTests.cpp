#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

// The LV2 bundle loads as the same instrument: seven stereo outputs, MIDI in and out, and the
// factory kit on the first note.
TEST (Lv2Host, LoadsTheBuiltBundleAsAnInstrumentWithFourteenOutputs)
{
    if (! KOVALTO_HOST_HAS_LV2)
        GTEST_SKIP() << "this build makes no LV2 bundle";

    juce::String error;
    auto hosted = host::HostedPlugin::loadLv2 (error);
    ASSERT_NE (hosted, nullptr) << error;

    auto& plugin = hosted->plugin();
    EXPECT_EQ (plugin.getName(), "Kovalto");
    EXPECT_TRUE (plugin.acceptsMidi());
    EXPECT_TRUE (plugin.producesMidi());
    ASSERT_TRUE (hosted->enableAllBusesAndPrepare());
    EXPECT_EQ (plugin.getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 14);

    const auto rendered = host::renderBlocks (plugin, 512, 4, { { 10, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) } });
    EXPECT_GT (host::peak (rendered.audio), 0.0f);
}
