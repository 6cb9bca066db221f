#include "host/HostedPlugin.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using host::HostedPlugin;

namespace
{
    const char* const padSettingNames[] = { "Volume", "Pan", "Pitch", "Cutoff", "Resonance",
                                            "Attack", "Decay", "Sustain", "Release" };
    const char* const padSettingIds[] = { "volume", "pan", "pitch", "cutoff", "resonance",
                                          "attack", "decay", "sustain", "release" };

    // Every parameter's name and string ID, in order: the first version's, pad by pad, then each
    // setting added since for every pad, so that no parameter a host knew moves.
    struct ParameterList
    {
        juce::StringArray names, ids;

        void addPadSetting (int pad, const char* name, const char* id)
        {
            names.add ("Pad " + juce::String (pad) + " " + name);
            ids.add ("pad" + juce::String (pad) + "_" + id);
        }
    };

    ParameterList expectedParameters()
    {
        ParameterList list;
        list.names.addArray ({ "Master Volume", "Master Pan", "Master Tune", "Limiter" });
        list.ids.addArray ({ "masterVolume", "masterPan", "masterTune", "limiter" });

        for (int pad = 1; pad <= 64; ++pad)
            for (size_t s = 0; s < std::size (padSettingNames); ++s)
                list.addPadSetting (pad, padSettingNames[s], padSettingIds[s]);

        for (int pad = 1; pad <= 64; ++pad)
            list.addPadSetting (pad, "Velocity Tracking", "velocityTracking");

        return list;
    }

    std::unique_ptr<HostedPlugin> loadPreparedVst3()
    {
        juce::String error;
        auto hosted = HostedPlugin::loadPreparedVst3 (error);
        EXPECT_NE (hosted, nullptr) << error;
        return hosted;
    }

    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (100) == name)
                return parameter;

        ADD_FAILURE() << "no parameter \"" << name << "\"";
        return nullptr;
    }

    // The number a VST3 host stores for a parameter in its projects: JUCE's hash of the string ID
    // without its top bit (which some hosts cannot take).
    juce::String vst3IdFor (const juce::String& parameterId)
    {
        return juce::String ((juce::uint32) parameterId.hashCode() & 0x7fffffffu);
    }

    constexpr int kickNote = 36, snareNote = 38, mainPadNote = 70;

    // Pads 1 and 2 (Kick and Snare) and pad 13, which always plays through the main pair, each
    // hold a 2000-frame constant tone.
    juce::XmlElement threePadKit (const juce::File& sample)
    {
        juce::XmlElement root ("KovaltoState");
        root.setAttribute ("numPads", 13);

        for (auto [index, note] : { std::pair { 0, kickNote }, std::pair { 1, snareNote }, std::pair { 12, mainPadNote } })
        {
            auto* pad = root.createNewChildElement ("Pad");
            pad->setAttribute ("index", index);
            pad->setAttribute ("midiNote", note);
            pad->setAttribute ("samplePath", sample.getFullPathName());
        }

        return root;
    }

    // Frames of the loudest channel (whichever output the pad plays through) above a level.
    int framesSounding (const juce::AudioBuffer<float>& audio)
    {
        int most = 0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            most = juce::jmax (most, host::framesAbove (audio, c, 0.1f));
        return most;
    }

    void restore (HostedPlugin& hosted, const juce::MemoryBlock& state)
    {
        hosted.plugin().setStateInformation (state.getData(), (int) state.getSize());
    }

    juce::AudioBuffer<float> playNote (HostedPlugin& hosted, int note, juce::uint8 velocity = 127)
    {
        const std::vector<host::TimedMidi> events { { 10, juce::MidiMessage::noteOn (1, note, velocity) } };
        return host::renderBlocks (hosted.plugin(), hosted.getBlockSize(), 6, events).audio;
    }

    struct Fixture
    {
        fixtures::TempFolder folder;
        juce::File tone = fixtures::writeWav (folder.file ("tone.wav"), fixtures::constant (2, 2000, 0.8f));
    };
}

TEST (Vst3HostParameters, ListTheMasterSettingsThenEveryPadsByNameAndFixedId)
{
    auto hosted = loadPreparedVst3();
    ASSERT_NE (hosted, nullptr);
    const auto& parameters = hosted->plugin().getParameters();

    const auto [names, ids] = expectedParameters();

    // JUCE's VST3 wrapper adds the bypass switch every VST3 plug-in must have, last.
    ASSERT_EQ (parameters.size(), names.size() + 1);
    EXPECT_EQ (parameters.getLast()->getName (100), "Bypass");

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i].toStdString());
        const auto* parameter = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (100), names[i]);
        EXPECT_EQ (parameter->getParameterID(), vst3IdFor (ids[i]));
        EXPECT_TRUE (parameter->isAutomatable());
    }
}

TEST (Vst3HostParameters, ShowValuesWithUnitsAndReadTypedOnes)
{
    auto hosted = loadPreparedVst3();
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->plugin();

    struct Case
    {
        const char* parameter;
        const char* defaultText;
        float normalised;
        const char* text;
    };

    // Defaults are those of a new pad and the master strip; the cutoff's knob travel is skewed,
    // with 1 kHz in the middle.
    const Case cases[] = {
        { "Master Volume", "0.0 dB", 0.25f, "-6.0 dB" },
        { "Master Pan", "C", 0.35f, "L30" },
        { "Master Tune", "0.0 st", 1.0f, "+12.0 st" },
        { "Limiter", "On", 0.0f, "Off" },
        { "Pad 1 Volume", "0.0 dB", 0.0f, "-inf dB" },
        { "Pad 7 Pan", "C", 0.65f, "R30" },
        { "Pad 2 Pitch", "0.0 st", 0.75f, "+12.0 st" },
        { "Pad 64 Cutoff", "20000 Hz", 0.5f, "1000 Hz" },
        { "Pad 3 Resonance", "0.71", 1.0f, "10.00" },
        { "Pad 1 Attack", "1.0 ms", 0.012f, "12 ms" },
        { "Pad 1 Decay", "100 ms", 0.75f, "1.50 s" },
        { "Pad 1 Sustain", "100 %", 0.5f, "50 %" },
        { "Pad 40 Release", "50 ms", 0.0f, "0.0 ms" },
        { "Pad 9 Velocity Tracking", "100 %", 0.25f, "25 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        auto* parameter = parameterNamed (plugin, c.parameter);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.defaultText);
        EXPECT_EQ (parameter->getText (c.normalised, 100), c.text);
        EXPECT_NEAR (parameter->getValueForText (c.text), c.normalised, 1.0e-3f);
    }
}

TEST (Vst3HostParameters, MasterVolumeAtHalfHalvesTheMainOutput)
{
    Fixture fixture;
    auto hosted = loadPreparedVst3();
    ASSERT_NE (hosted, nullptr);
    restore (*hosted, host::vst3HostState (threePadKit (fixture.tone)));

    const float before = host::peak (playNote (*hosted, mainPadNote), 0, 2);
    ASSERT_GT (before, 0.1f);

    auto* volume = parameterNamed (hosted->plugin(), "Master Volume");
    ASSERT_NE (volume, nullptr);
    volume->setValue (0.25f); // gain 0.5 on 0 .. 2, as a host sets it: the value arrives with the next block
    host::renderBlocks (hosted->plugin(), hosted->getBlockSize(), 1); // and ramps there

    const float after = host::peak (playNote (*hosted, mainPadNote), 0, 2);
    EXPECT_NEAR (after / before, 0.5f, 1.0e-4f);
}

TEST (Vst3HostParameters, PadTwoPitchAnOctaveUpDoublesTheSnaresReadRate)
{
    Fixture fixture;
    auto hosted = loadPreparedVst3();
    ASSERT_NE (hosted, nullptr);
    restore (*hosted, host::vst3HostState (threePadKit (fixture.tone)));

    EXPECT_NEAR (framesSounding (playNote (*hosted, snareNote)), 2000, 20);

    auto* pitch = parameterNamed (hosted->plugin(), "Pad 2 Pitch");
    ASSERT_NE (pitch, nullptr);
    pitch->setValue (0.75f); // +12 semitones on -24 .. +24

    EXPECT_NEAR (framesSounding (playNote (*hosted, snareNote)), 1000, 20) << "the snare at twice the rate";
    EXPECT_NEAR (framesSounding (playNote (*hosted, kickNote)), 2000, 20) << "the kick as it was";
}

TEST (Vst3HostParameters, PadVelocityTrackingAtZeroPlaysASoftHitAtFullLevel)
{
    Fixture fixture;
    auto hosted = loadPreparedVst3();
    ASSERT_NE (hosted, nullptr);
    restore (*hosted, host::vst3HostState (threePadKit (fixture.tone)));

    // The kick plays through its own output, pad 13 through the main pair: the peak of all outputs.
    const auto levelAt = [&] (int note, juce::uint8 velocity) { return host::peak (playNote (*hosted, note, velocity)); };
    const float hardMain = levelAt (mainPadNote, 127), hardKick = levelAt (kickNote, 127);
    ASSERT_GT (hardMain, 0.1f);
    EXPECT_NEAR (levelAt (mainPadNote, 32) / hardMain, 32.0f / 127.0f, 1.0e-3f) << "a new pad's level follows the velocity";

    auto* tracking = parameterNamed (hosted->plugin(), "Pad 13 Velocity Tracking");
    ASSERT_NE (tracking, nullptr);
    tracking->setValue (0.0f);

    EXPECT_NEAR (levelAt (mainPadNote, 32) / hardMain, 1.0f, 1.0e-4f) << "every hit at full level";
    EXPECT_NEAR (levelAt (kickNote, 32) / hardKick, 32.0f / 127.0f, 1.0e-3f) << "the kick as it was";
}

TEST (Vst3HostParameters, ARestoredStateMovesTheParametersToItsValues)
{
    auto hosted = loadPreparedVst3();
    ASSERT_NE (hosted, nullptr);

    juce::XmlElement state ("KovaltoState");
    state.setAttribute ("numPads", 12);
    state.setAttribute ("masterVolume", 0.5);
    state.setAttribute ("limiterEnabled", 0);
    auto* pad = state.createNewChildElement ("Pad");
    pad->setAttribute ("index", 1);
    pad->setAttribute ("pitch", -12.0);
    pad->setAttribute ("attack", 0.25);
    pad->setAttribute ("filterCutoff", 1000.0);
    pad->setAttribute ("velocityTracking", 0.3);
    restore (*hosted, host::vst3HostState (state));

    struct Expected
    {
        const char* parameter;
        const char* text;
    };

    const Expected expected[] = {
        { "Master Volume", "-6.0 dB" },
        { "Limiter", "Off" },
        { "Pad 2 Pitch", "-12.0 st" },
        { "Pad 2 Attack", "250 ms" },
        { "Pad 2 Cutoff", "1000 Hz" },
        { "Pad 2 Velocity Tracking", "30 %" },
        { "Pad 2 Volume", "0.0 dB" },   // not in the state: a new pad's
        { "Pad 1 Pitch", "0.0 st" },    // no element for pad 1
    };

    for (const auto& e : expected)
    {
        auto* parameter = parameterNamed (hosted->plugin(), e.parameter);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getCurrentValueAsText(), e.text) << e.parameter;
    }
}

TEST (Vst3HostParameters, AStateSavedAfterParameterChangesRestoresThemInAFreshInstance)
{
    Fixture fixture;
    juce::MemoryBlock saved;
    {
        auto first = loadPreparedVst3();
        ASSERT_NE (first, nullptr);
        restore (*first, host::vst3HostState (threePadKit (fixture.tone)));

        parameterNamed (first->plugin(), "Master Volume")->setValue (0.25f);
        parameterNamed (first->plugin(), "Pad 13 Pitch")->setValue (0.75f);
        parameterNamed (first->plugin(), "Pad 13 Pan")->setValue (0.0f);
        host::renderBlocks (first->plugin(), first->getBlockSize(), 1); // the host delivers the changes
        first->plugin().getStateInformation (saved);
    }

    auto fresh = loadPreparedVst3();
    ASSERT_NE (fresh, nullptr);
    restore (*fresh, saved);

    EXPECT_EQ (parameterNamed (fresh->plugin(), "Master Volume")->getCurrentValueAsText(), "-6.0 dB");
    EXPECT_EQ (parameterNamed (fresh->plugin(), "Pad 13 Pitch")->getCurrentValueAsText(), "+12.0 st");
    EXPECT_EQ (parameterNamed (fresh->plugin(), "Pad 13 Pan")->getCurrentValueAsText(), "L100");

    // Half volume, hard left (the master pan at centre passes each side at sqrt(1/2)), an octave up.
    // The level is read mid-hit: transposed band-limited, the tone's square edges ring a little.
    const auto audio = playNote (*fresh, mainPadNote);
    int onset = 0;
    while (onset < audio.getNumSamples() && std::abs (audio.getSample (0, onset)) < 0.1f)
        ++onset;
    ASSERT_LT (onset + 500, audio.getNumSamples());
    EXPECT_NEAR (audio.getSample (0, onset + 500), 0.8f * 0.5f * std::sqrt (0.5f), 0.01f);
    EXPECT_LT (host::peak (audio, 1, 1), 1.0e-6f);
    EXPECT_NEAR (host::framesAbove (audio, 0, 0.1f), 1000, 20);
}

TEST (Lv2HostParameters, TheLv2BundleListsTheSameParametersUnderTheirIds)
{
    if (! KOVALTO_HOST_HAS_LV2)
        GTEST_SKIP() << "this build makes no LV2 bundle";

    juce::String error;
    auto hosted = HostedPlugin::loadLv2 (error);
    ASSERT_NE (hosted, nullptr) << error;
    const auto& parameters = hosted->plugin().getParameters();
    const auto [names, ids] = expectedParameters();

    // LV2 names a parameter by a URI: the plug-in's, then the parameter's ID. JUCE's LV2 host
    // lists the parameters sorted by name, after the bypass switch it makes of the plug-in's
    // enable port.
    std::map<juce::String, juce::String> expected, listed;
    for (int i = 0; i < names.size(); ++i)
        expected[names[i]] = "des:" + juce::String (host::lv2Uri) + ":" + ids[i];

    for (auto* parameter : parameters)
        if (auto* hostedParameter = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter))
            if (hostedParameter->getParameterID() != "sym:enabled")
                listed[hostedParameter->getName (100)] = hostedParameter->getParameterID();

    EXPECT_EQ (listed, expected);
}

// An LV2 host reads the parameters as properties: it knows a value only once the plug-in has sent
// it, so every value of a restored state must reach it, those equal to the defaults too.
TEST (Lv2HostParameters, AHostReadsBackTheValuesOfARestoredState)
{
    if (! KOVALTO_HOST_HAS_LV2)
        GTEST_SKIP() << "this build makes no LV2 bundle";

    juce::String error;
    auto hosted = HostedPlugin::loadLv2 (error);
    ASSERT_NE (hosted, nullptr) << error;
    ASSERT_TRUE (hosted->enableAllBusesAndPrepare());

    // Every value off its default first, so that a host that kept its own idea of the defaults
    // would read the wrong ones.
    for (auto* parameter : hosted->plugin().getParameters())
        parameter->setValue (0.37f);
    host::renderBlocks (hosted->plugin(), hosted->getBlockSize(), 2);

    juce::XmlElement state ("KovaltoState");
    state.setAttribute ("numPads", 12);
    state.setAttribute ("masterVolume", 0.7);
    state.setAttribute ("masterPan", -0.4);
    state.setAttribute ("limiterEnabled", 0);
    auto* pad = state.createNewChildElement ("Pad");
    pad->setAttribute ("index", 0);
    pad->setAttribute ("filterCutoff", 1234.0);
    pad->setAttribute ("filterResonance", 3.3);
    pad->setAttribute ("pitch", -7.0);
    state.createNewChildElement ("Pad")->setAttribute ("index", 1); // a pad element of defaults
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    const auto hostState = hosted->hostStateWith (chunk);
    ASSERT_GT (hostState.getSize(), 0u);
    hosted->plugin().setStateInformation (hostState.getData(), (int) hostState.getSize());
    host::renderBlocks (hosted->plugin(), hosted->getBlockSize(), 2); // the plug-in tells the host as it runs

    struct Expected
    {
        const char* parameter;
        float value, minimum, maximum; // the value as the host reads it, in the range the bundle declares
    };

    const Expected expected[] = {
        { "Master Volume", 0.7f, 0.0f, 2.0f },
        { "Master Pan", -0.4f, -1.0f, 1.0f },
        { "Master Tune", 0.0f, -12.0f, 12.0f }, // not in the state: a new instance's
        { "Limiter", 0.0f, 0.0f, 1.0f },
        { "Pad 1 Cutoff", 1234.0f, 20.0f, 20000.0f },
        { "Pad 1 Resonance", 3.3f, 0.1f, 10.0f },
        { "Pad 1 Pitch", -7.0f, -24.0f, 24.0f },
        { "Pad 1 Volume", 1.0f, 0.0f, 2.0f },          // not in its element: the default
        { "Pad 2 Cutoff", 20000.0f, 20.0f, 20000.0f },
        { "Pad 2 Velocity Tracking", 1.0f, 0.0f, 1.0f },
        { "Pad 3 Cutoff", 7412.6f, 20.0f, 20000.0f },   // no element: the pad keeps what the host set (0.37 of the range)
    };

    for (const auto& e : expected)
    {
        auto* parameter = parameterNamed (hosted->plugin(), e.parameter);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValue(), (e.value - e.minimum) / (e.maximum - e.minimum), 1.0e-4f) << e.parameter;
    }
}
