#include "support/EngineHarness.h"

#include <gtest/gtest.h>

namespace
{
    // A centred pad through a centred master: each side carries cos(pi/4) of it (the master's
    // balance passes it at unity).
    const float centreGains = std::sqrt (0.5f);

    constexpr float softValue = 0.2f, hardValue = 0.8f;

    // One pad on note 36 with two layers of constant samples (soft up to velocity 0.5, hard
    // above), so the level shows both the layer velocity picked and how far velocity scaled it.
    KitDescription twoLayerKit (const fixtures::TempFolder& folder, float velocityTracking)
    {
        const auto soft = fixtures::writeWav (folder.file ("soft.wav"), fixtures::constant (1, 4096, softValue));
        const auto hard = fixtures::writeWav (folder.file ("hard.wav"), fixtures::constant (1, 4096, hardValue));

        KitDescription kit;
        kit.numPads = 1;
        kit.pads.resize (1);
        auto& pad = kit.pads[0];
        pad.midiNote = 36;
        pad.attack = 0.0f;
        pad.velocityTracking = velocityTracking;
        pad.sample.layers = { { 0.0f, 0.5f, { { soft, 0.0f, 0.0f } } }, { 0.5f, 1.0f, { { hard, 0.0f, 0.0f } } } };
        return kit;
    }
}

TEST (VelocityTracking, SetsHowFarAHitsLevelFollowsItsVelocityWhileVelocityStillPicksTheLayer)
{
    struct Case
    {
        float tracking;
        int midiVelocity;
        float layerValue, level; // the layer's sample, and (1 - t) + t * velocity
    };

    const Case cases[] = {
        { 1.0f, 127, hardValue, 1.0f },
        { 1.0f, 96, hardValue, 96.0f / 127.0f },
        { 1.0f, 32, softValue, 32.0f / 127.0f },
        { 0.5f, 127, hardValue, 1.0f },
        { 0.5f, 96, hardValue, 0.5f + 0.5f * 96.0f / 127.0f },
        { 0.5f, 32, softValue, 0.5f + 0.5f * 32.0f / 127.0f },
        { 0.0f, 127, hardValue, 1.0f },
        { 0.0f, 96, hardValue, 1.0f },
        { 0.0f, 32, softValue, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("tracking " + juce::String (c.tracking) + ", velocity " + juce::String (c.midiVelocity));
        fixtures::TempFolder folder;
        KovaltoProcessor processor;
        processor.applyKit (twoLayerKit (folder, c.tracking), KovaltoProcessor::FailedSamples::keepTheirPaths);
        ASSERT_TRUE (processor.pads[0].hasSample());
        processor.prepareToPlay (44100.0, 256);

        auto midi = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) c.midiVelocity) } });
        const auto out = harness::renderBlock (processor, 2, 256, midi);

        const float expected = c.layerValue * c.level * centreGains;
        for (const int frame : { 8, 200 })
        {
            EXPECT_NEAR (out.getSample (0, frame), expected, 1.0e-5f) << "frame " << frame;
            EXPECT_NEAR (out.getSample (1, frame), expected, 1.0e-5f) << "frame " << frame;
        }
    }
}
