/*
 * Loads the built VST3 bundle as a host would and checks what it presents: its identity, factory
 * details, buses and accepted layouts, then its audio and MIDI output. Most tests get an instance
 * from one shared loader, and those that render prepare it with all buses enabled first. The
 * factory test works on the module's exported entry points instead, and has to keep their calling
 * order itself.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>

using host::HostedPlugin;

namespace
{
    // In bus index order: the bus test looks names up by position.
    const char* const busNames[] = { "Main", "Kick", "Snare", "HiHat", "Toms", "Cymbals", "Perc" };
    // Entry i is the note of pad i. The silence test both writes these into its saved state and
    // plays them, so each hit reaches a pad that exists but holds no sample.
    constexpr int defaultKitNotes[] = { 36, 38, 42, 46, 45, 48, 50, 49, 51, 39, 56, 37 };

    std::unique_ptr<HostedPlugin> loadVst3()
    {
        juce::String error;
        // Only a non-fatal check fits here, since gtest's ASSERT macros return without a value. A
        // failed load therefore comes back as null, and each caller asserts on the pointer before
        // using it.
        auto hosted = HostedPlugin::loadVst3 (error);
        EXPECT_NE (hosted, nullptr) << error;
        return hosted;
    }
}

TEST (Vst3Host, ShowsTheProductIdentity)
{
    auto hosted = loadVst3();
    ASSERT_NE (hosted, nullptr);

    EXPECT_EQ (hosted->plugin().getName(), "Kovalto");
    const auto& description = hosted->description();
    EXPECT_EQ (description.name, "Kovalto");
    EXPECT_EQ (description.manufacturerName, "Kovalto");
    EXPECT_EQ (description.version, KOVALTO_PROJECT_VERSION);
    EXPECT_TRUE (description.isInstrument);
    // Hosts file the plug-in by its sub-categories: under instruments, among the drums.
    EXPECT_EQ (description.category, "Instrument|Drum");
    EXPECT_TRUE (hosted->plugin().acceptsMidi());
    EXPECT_TRUE (hosted->plugin().producesMidi());
}

// Hosts list the factory's vendor, web address and e-mail beside the plug-in: none may be empty.
// JUCE's hosting keeps the factory to itself, so the module is opened as a host's scanner does.
TEST (Vst3Host, TheFactoryNamesItsVendorWebsiteAndEmail)
{
    // The search is recursive because the binary sits in a folder named after the architecture.
    // Exactly one match is required, so the module opened next is not in doubt.
    const auto modules = host::builtVst3Bundle().getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_EQ (modules.size(), 1);

    juce::DynamicLibrary module;
    ASSERT_TRUE (module.open (modules.getFirst().getFullPathName()));
    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (*)();
    const auto entry = reinterpret_cast<EntryFunction> (module.getFunction ("ModuleEntry"));
    const auto exit = reinterpret_cast<ExitFunction> (module.getFunction ("ModuleExit"));
    const auto getFactory = reinterpret_cast<FactoryFunction> (module.getFunction ("GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    // On Linux the VST3 module must be entered with its own library handle before the factory is
    // asked for.
    ASSERT_TRUE (entry (module.getNativeHandle()));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    // The strings are character arrays inside the struct, so they can still be read after the
    // factory is released and the module has exited.
    Steinberg::PFactoryInfo info;
    EXPECT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    // The factory reference is given up before the module exits, as the factory's code and data
    // belong to the module.
    factory->release();
    exit();

    EXPECT_STREQ (info.vendor, "Kovalto");
    EXPECT_TRUE (juce::String (info.url).startsWith ("https://")) << info.url;
    // The pattern wants at least one character before the @, between it and a dot, and after that
    // dot, so an empty field fails.
    EXPECT_TRUE (juce::String (info.email).matchesWildcard ("?*@?*.?*", true)) << info.email;
}

TEST (Vst3Host, HasSevenNamedStereoOutputsAndNoInputs)
{
    auto hosted = loadVst3();
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->enableAllBusesAndPrepare());

    auto& plugin = hosted->plugin();
    EXPECT_EQ (plugin.getBusCount (true), 0);
    EXPECT_EQ (plugin.getTotalNumInputChannels(), 0);
    ASSERT_EQ (plugin.getBusCount (false), 7);

    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (busNames[i]);
        auto* bus = plugin.getBus (false, i);
        ASSERT_NE (bus, nullptr);
        EXPECT_EQ (bus->getName(), busNames[i]);
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
        // Stereo pairs lie back to back in the process buffer: bus 3, the HiHat, starts at channel
        // 6.
        EXPECT_EQ (plugin.getChannelIndexInProcessBlockBuffer (false, i, 0), 2 * i);
    }

    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 14);
}

// VST3 lets a host switch any bus on or off as it likes (JUCE's wrapper copes with a disabled main
// bus itself); what the plug-in decides is which speaker arrangements it takes.
TEST (Vst3Host, AcceptsAStereoMainWithAuxiliariesStereoOrOff)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();

    struct Case
    {
        const char* what;
        std::vector<std::pair<int, juce::AudioChannelSet>> changes; // bus index -> set, on top of all stereo
        bool accepted;
    };

    const Case cases[] = {
        { "all stereo", {}, true },
        { "main only", { { 1, off }, { 2, off }, { 3, off }, { 4, off }, { 5, off }, { 6, off } }, true },
        { "a gap in the middle", { { 3, off } }, true },
        { "last auxiliary off", { { 6, off } }, true },
        { "main mono", { { 0, mono } }, false },
        { "an auxiliary mono", { { 2, mono } }, false },
        { "an auxiliary in 5.1", { { 4, juce::AudioChannelSet::create5point1() } }, false },
    };

    auto hosted = loadVst3();
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->plugin();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto layout = host::allStereo (plugin);
        // Buses not listed keep their stereo set, so an empty list leaves the full layout.
        for (const auto& [bus, set] : c.changes)
            layout.outputBuses.getReference (bus) = set;

        // Start each case from the full layout, so a refusal shows as "nothing changed".
        ASSERT_TRUE (plugin.setBusesLayout (host::allStereo (plugin)));
        EXPECT_EQ (plugin.setBusesLayout (layout), c.accepted);
        // Every refused case differs from all stereo, so a plug-in that refused but still took the
        // layout would be caught here.
        EXPECT_EQ (plugin.getBusesLayout() == layout, c.accepted);

        if (c.accepted)
        {
            // A disabled set has size zero: with only bus 3 off, six stereo buses remain and 12
            // channels are expected.
            int expectedChannels = 0;
            for (const auto& set : layout.outputBuses)
                expectedChannels += set.size();
            EXPECT_EQ (plugin.getTotalNumOutputChannels(), expectedChannels);
        }
    }
}

// A project saved when a new instance's pads were empty reopens as it was: silent.
TEST (Vst3Host, StaysSilentWithNoSamplesLoadedAndOverwritesTheHostBuffer)
{
    auto hosted = loadVst3();
    ASSERT_NE (hosted, nullptr);

    juce::XmlElement emptyKit ("KovaltoState");
    emptyKit.setAttribute ("numPads", 12);
    for (int i = 0; i < 12; ++i)
    {
        // No sample path is written, which is what leaves the pad empty.
        auto* pad = emptyKit.createNewChildElement ("Pad");
        pad->setAttribute ("index", i);
        pad->setAttribute ("midiNote", defaultKitNotes[i]);
    }
    const auto state = host::vst3HostState (emptyKit);
    hosted->plugin().setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (hosted->enableAllBusesAndPrepare (48000.0, 256));

    std::vector<host::TimedMidi> events;
    int frame = 0;
    for (const int note : defaultKitNotes)
    {
        events.push_back ({ frame, juce::MidiMessage::noteOn (1, note, (juce::uint8) 127) });
        // Each note ends on the frame where the next begins. The twelfth ends at 12 x 97 = 1164,
        // well inside the 8 x 256 = 2048 frames rendered.
        frame += 97;
        events.push_back ({ frame, juce::MidiMessage::noteOff (1, note) });
    }

    const auto rendered = host::renderBlocks (hosted->plugin(), 256, 8, events);
    ASSERT_EQ (rendered.audio.getNumChannels(), 14);
    // Compared with exactly zero: even a very faint residue on one of the 14 channels fails.
    EXPECT_EQ (host::peak (rendered.audio), 0.0f);
}

TEST (Vst3Host, PassesMidiThroughUnchanged)
{
    auto hosted = loadVst3();
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->enableAllBusesAndPrepare (44100.0, 128));

    // Notes on several channels, at block starts, inside blocks and on the last frame of a block,
    // including notes no pad listens to.
    const std::vector<host::TimedMidi> events {
        { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) },
        { 5, juce::MidiMessage::noteOn (10, 38, (juce::uint8) 1) },
        { 127, juce::MidiMessage::noteOff (1, 36, (juce::uint8) 64) },
        { 128, juce::MidiMessage::noteOn (16, 100, (juce::uint8) 127) },
        { 300, juce::MidiMessage::noteOff (10, 38) },
        { 300, juce::MidiMessage::noteOn (2, 42, (juce::uint8) 64) },
        { 511, juce::MidiMessage::noteOff (16, 100) },
    };

    // Five blocks of 128 frames make 640. Frame 127 ends the first block, 128 opens the second,
    // 300 is offset 44 in the third and 511 ends the fourth, so the last block carries no input
    // event.
    const auto rendered = host::renderBlocks (hosted->plugin(), 128, 5, events);

    // Fatal, because the loop pairs input and output by index. This also fixes the order of the
    // two events that share frame 300.
    ASSERT_EQ (rendered.midiOut.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE (events[i].message.getDescription());
        const auto& out = rendered.midiOut[i];
        EXPECT_EQ (out.frame, events[i].frame);
        EXPECT_EQ (out.message.getDescription(), events[i].message.getDescription());
        EXPECT_EQ (out.message.getChannel(), events[i].message.getChannel());
        // Velocities must survive the trip exactly, from the softest note-on at 1 to the
        // note-off's 64, though VST3 carries them as floating-point fractions.
        EXPECT_EQ (out.message.getVelocity(), events[i].message.getVelocity());
    }
}
