/*
 * Checks the LV2 bundle twice over: once as a running plug-in loaded through JUCE's hosting, and
 * once as plain metadata queried with lilv. The metadata test then loads the plug-in as well, so
 * that the port names in the Turtle files and the bus names a JUCE host shows are held to one
 * expected list. Both tests skip when the build makes no LV2 bundle.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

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

    // Event frames count from the start of the render, so the kick falls at frame 10 of the first
    // 512-frame block and has the rest of the four blocks to sound.
    const auto rendered = host::renderBlocks (plugin, 512, 4, { { 10, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) } });
    EXPECT_GT (host::peak (rendered.audio), 0.0f);
}

// What an LV2 host shows of the bundle comes from its Turtle files, read here with the lilv that
// JUCE's LV2 hosting reads them with: each output named by its bus and side, a licence, a
// description of its own, the project's version.
TEST (Lv2Host, NamesEachOutputByItsBusAndSideAndCarriesLicenceAndDescription)
{
    if (! KOVALTO_HOST_HAS_LV2)
        GTEST_SKIP() << "this build makes no LV2 bundle";

    const auto bundle = host::builtLv2Bundle();
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    auto* world = lilv_world_new();
    // The closing slash matters: LV2 bundle URIs name a directory, and relative URIs in the
    // manifest resolve against it.
    auto* bundleUri = lilv_new_file_uri (world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
    lilv_world_load_bundle (world, bundleUri);
    auto* pluginUri = lilv_new_uri (world, host::lv2Uri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    ASSERT_NE (plugin, nullptr);

    // Takes ownership of the node and copies its string before freeing it, so it suits only lilv
    // calls that return a new node. A null node gives an empty string.
    auto text = [] (LilvNode* node) {
        const juce::String value = node != nullptr ? juce::String::fromUTF8 (lilv_node_as_string (node)) : juce::String();
        lilv_node_free (node);
        return value;
    };
    auto property = [&] (const char* uri) {
        auto* predicate = lilv_new_uri (world, uri);
        auto* nodes = lilv_plugin_get_value (plugin, predicate);
        lilv_node_free (predicate);
        // The first node belongs to the collection, so its text is copied out before the
        // collection is freed. A property with no value reads as empty.
        const auto value = nodes != nullptr && lilv_nodes_size (nodes) > 0
                               ? juce::String::fromUTF8 (lilv_node_as_string (lilv_nodes_get_first (nodes)))
                               : juce::String();
        lilv_nodes_free (nodes);
        return value;
    };

    juce::StringArray outputNames;
    auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* outputClass = lilv_new_uri (world, LV2_CORE__OutputPort);
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        // Both classes are needed: the audio class alone would let in audio inputs, the output
        // class alone the non-audio outputs. Names are gathered in port index order, which the
        // comparison below relies on.
        if (lilv_port_is_a (plugin, port, audioClass) && lilv_port_is_a (plugin, port, outputClass))
            outputNames.add (text (lilv_port_get_name (plugin, port)));
    }
    lilv_node_free (audioClass);
    lilv_node_free (outputClass);

    const juce::StringArray expected { "Main L", "Main R", "Kick L", "Kick R", "Snare L", "Snare R", "HiHat L", "HiHat R",
                                       "Toms L", "Toms R", "Cymbals L", "Cymbals R", "Perc L", "Perc R" };
    EXPECT_EQ (outputNames, expected) << outputNames.joinIntoString (", ");

    EXPECT_EQ (property ("http://usefulinc.com/ns/doap#license"), "https://spdx.org/licenses/GPL-3.0-or-later.html");
    const auto description = property ("http://usefulinc.com/ns/doap#description");
    EXPECT_GT (description.length(), 20) << description;
    EXPECT_NE (description, text (lilv_plugin_get_name (plugin)));
    // The version is split at its dots, so 1.4.2 would give minor version 4 and micro version 2.
    const auto version = juce::StringArray::fromTokens (KOVALTO_PROJECT_VERSION, ".", {});
    EXPECT_EQ (property (LV2_CORE__minorVersion), version[1]);
    EXPECT_EQ (property (LV2_CORE__microVersion), version[2]);

    // Nodes go before the world they were made from.
    lilv_node_free (pluginUri);
    lilv_node_free (bundleUri);
    lilv_world_free (world);

    // JUCE's LV2 host names the buses after the same port groups.
    juce::String error;
    auto hosted = host::HostedPlugin::loadLv2 (error);
    ASSERT_NE (hosted, nullptr) << error;
    // Each bus covers two entries of the list, so bus 1 is checked against entry 2, "Kick L".
    for (int i = 0; i < hosted->plugin().getBusCount (false); ++i)
        EXPECT_EQ (hosted->plugin().getBus (false, i)->getName() + " L", expected[2 * i]);
}
