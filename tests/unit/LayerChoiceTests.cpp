/*
 * Checks which layer of a SampleSet answers a velocity and which of that layer's samples plays
 * next. The first two tests build sets in memory and compare the position of the layer that
 * chooseLayer returns. The third writes WAV files, loads them into a DrumPad and reads the file
 * name from the newest voice after each trigger; its steps depend on their order, because every
 * trigger moves a counter that the pad keeps.
 */
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

namespace
{
    // A set of layers with the given ranges, one empty-but-valid sample each.
    SampleSet::Ptr layersWith (std::initializer_list<std::pair<float, float>> ranges)
    {
        SampleSet::Ptr set (new SampleSet());
        for (const auto& [low, high] : ranges)
        {
            auto* layer = set->layers.add (new SampleLayer (low, high));
            LoadedSample::Ptr sample (new LoadedSample());
            sample->buffer.setSize (1, 1);
            layer->samples.add (sample);
        }
        return set;
    }

    int chosenIndex (const SampleSet& set, float velocity)
    {
        return set.layers.indexOf (set.chooseLayer (velocity));
    }
}

TEST (LayerChoice, TakesTheContainingLayerElseTheNearestCentre)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<float, float>> layers;
        float velocity;
        int expected;
    };

    // In the gap cases the centres are 0.45 and 0.9: velocity 0.6 lies 0.15 and 0.3 away and takes
    // layer 0, while 0.7 lies 0.25 and 0.2 away and takes layer 1. In the tie the centres 0.125
    // and 0.875 are both exactly 0.375 from 0.5.
    const Case cases[] = {
        { "inside the only layer", { { 0.0f, 1.0f } }, 0.5f, 0 },
        { "the lower bound is inside", { { 0.0f, 0.05f }, { 0.05f, 0.15f } }, 0.0f, 0 },
        { "a shared boundary goes to the lower layer", { { 0.0f, 0.05f }, { 0.05f, 0.15f } }, 0.05f, 0 },
        { "the upper bound is inside", { { 0.0f, 0.05f }, { 0.05f, 0.15f } }, 0.15f, 1 },
        { "a gap: nearer the lower centre", { { 0.35f, 0.55f }, { 0.8f, 1.0f } }, 0.6f, 0 },
        { "a gap: nearer the upper centre", { { 0.35f, 0.55f }, { 0.8f, 1.0f } }, 0.7f, 1 },
        { "above every layer", { { 0.05f, 0.15f }, { 0.15f, 0.35f } }, 1.0f, 1 },
        { "below every layer", { { 0.55f, 0.8f }, { 0.8f, 1.0f } }, 0.0f, 0 },
        { "equal distances: the earlier layer", { { 0.0f, 0.25f }, { 0.75f, 1.0f } }, 0.5f, 0 },
        { "the only layer serves every velocity", { { 0.05f, 0.15f } }, 1.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto set = layersWith (c.layers);
        EXPECT_EQ (chosenIndex (*set, c.velocity), c.expected);
    }

    // With no layers there is no nearest centre to fall back on, so the answer is null.
    EXPECT_EQ (SampleSet().chooseLayer (0.5f), nullptr);
}

TEST (LayerChoice, TheSixStandardLayersAnswerTheirMidiVelocities)
{
    const auto set = layersWith ({ { 0.0f, 0.05f }, { 0.05f, 0.15f }, { 0.15f, 0.35f },
                                   { 0.35f, 0.55f }, { 0.55f, 0.8f }, { 0.8f, 1.0f } });
    // Highest velocity byte of Ghost, PP, P, MP, F, FF.
    const int lastByteOfLayer[] = { 6, 19, 44, 69, 101, 127 };

    int layer = 0;
    for (int byte = 1; byte <= 127; ++byte)
    {
        // The bytes rise by one, so one step keeps up with the table: 6/127 is about 0.047 and
        // stays in the first layer, 7/127 is about 0.055 and opens the second.
        if (byte > lastByteOfLayer[layer])
            ++layer;
        SCOPED_TRACE ("velocity byte " + std::to_string (byte));
        EXPECT_EQ (chosenIndex (*set, (float) byte * (1.0f / 127.0f)), layer);
    }
}

TEST (RoundRobin, EachLayerPlaysItsSamplesInTurnWithItsOwnCounter)
{
    fixtures::TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto* name : { "Sn_F_1.wav", "Sn_F_2.wav", "Sn_F_3.wav", "Sn_PP_1.wav", "Sn_PP_2.wav" })
        fixtures::writeWav (folder.file (name), fixtures::constant (1, 64, 0.5f));

    DrumPad pad;
    ASSERT_TRUE (pad.loadLayersFromFolder (folder.path(), formats));

    auto playedName = [&pad] (float velocity) {
        pad.trigger (velocity);
        return pad.newestVoice().sample != nullptr ? pad.newestVoice().sample->file.getFileName() : juce::String ("(none)");
    };

    // Velocity 0.7 falls in F and 0.1 in PP. The PP hit between the second and third F hits must
    // not move F's counter, and each layer wraps after its own last sample.
    const std::pair<float, const char*> triggers[] = {
        { 0.7f, "Sn_F_1.wav" }, { 0.7f, "Sn_F_2.wav" },
        { 0.1f, "Sn_PP_1.wav" },
        { 0.7f, "Sn_F_3.wav" },
        { 0.1f, "Sn_PP_2.wav" }, { 0.1f, "Sn_PP_1.wav" },
        { 0.7f, "Sn_F_1.wav" }, { 0.7f, "Sn_F_2.wav" },
    };

    for (const auto& [velocity, expected] : triggers)
        EXPECT_EQ (playedName (velocity), expected);

    // A reload starts every counter at the first sample again.
    ASSERT_TRUE (pad.loadLayersFromFolder (folder.path(), formats));
    EXPECT_EQ (playedName (0.7f), "Sn_F_1.wav");
}
