// The built bundles under the conditions hosts create: every common sample rate and block size,
// block sizes that change every block, repeated prepare/release, partial bus layouts, state calls
// from another thread while audio runs, and many instances in a row. With pads sounding, the
// output must be finite, free of denormals, and the same whatever the block size.

#include "host/BundleFormats.h"
#include "host/HostedPlugin.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

using host::HostedPlugin;

namespace
{
    constexpr double sampleRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    constexpr int blockSizes[] = { 1, 16, 64, 511, 512, 1024, 4096 };
    constexpr int referenceBlockSize = 512;
    constexpr float tolerance = 1.0e-5f;

    // Decaying tones, short enough that a render hears them start, change pitch and end.
    juce::File writeHit (const juce::File& file, double rate, float frequency, int frames)
    {
        return fixtures::writeWav (file, fixtures::decayingSine (2, frames, 0.4f, 4.0f, frequency), rate, 24);
    }

    // A state naming samples and playing settings for six pads: with separate outputs on, pads
    // 0..4 play through the auxiliary buses of the default kit, pad 12 through the main pair.
    juce::MemoryBlock kitState (const fixtures::TempFolder& folder)
    {
        juce::XmlElement root ("KovaltoState");
        root.setAttribute ("numPads", 13);
        root.setAttribute ("multiOut", 1);

        struct PadSetup
        {
            int index, note;
            juce::File sample;
            double pitch, pan;
            bool oneShot;
            int chokeGroup;
        };

        const PadSetup pads[] = {
            { 0, 36, writeHit (folder.file ("kick.wav"), 44100.0, 0.02f, 1500), 0.0, -0.5, true, -1 },
            { 1, 38, writeHit (folder.file ("snare.wav"), 48000.0, 0.11f, 1200), 7.0, 0.3, true, -1 },
            { 2, 42, writeHit (folder.file ("closed.wav"), 96000.0, 0.31f, 3000), -2.5, 0.0, false, 1 },
            { 3, 46, writeHit (folder.file ("open.wav"), 44100.0, 0.27f, 2500), 1.3, 0.8, true, 1 },
            { 4, 45, writeHit (folder.file ("tom.wav"), 22050.0, 0.05f, 800), -12.0, -1.0, true, -1 },
            { 12, 60, writeHit (folder.file ("main.wav"), 44100.0, 0.07f, 2000), 3.3, 0.0, true, -1 },
        };

        for (const auto& p : pads)
        {
            auto* pad = root.createNewChildElement ("Pad");
            pad->setAttribute ("index", p.index);
            pad->setAttribute ("name", p.sample.getFileNameWithoutExtension());
            pad->setAttribute ("midiNote", p.note);
            pad->setAttribute ("volume", 0.9);
            pad->setAttribute ("pan", p.pan);
            pad->setAttribute ("pitch", p.pitch);
            pad->setAttribute ("oneShot", p.oneShot ? 1 : 0);
            pad->setAttribute ("chokeGroup", p.chokeGroup);
            pad->setAttribute ("attack", 0.002);
            pad->setAttribute ("decay", 0.02);
            pad->setAttribute ("sustain", 0.6);
            pad->setAttribute ("release", 0.01);
            pad->setAttribute ("samplePath", p.sample.getFullPathName());
        }

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (root, state);
        return state;
    }

    // Notes at frames that fall inside blocks and on block edges, a release, a choke and a
    // retrigger, over `frames` frames at `rate`.
    std::vector<host::TimedMidi> groove (double rate)
    {
        const auto at = [rate] (double seconds) { return (int) std::lround (seconds * rate); };
        return {
            { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) },
            { at (0.0013), juce::MidiMessage::noteOn (1, 38, (juce::uint8) 90) },
            { at (0.0025), juce::MidiMessage::noteOn (10, 42, (juce::uint8) 70) },
            { 511, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
            { at (0.0100), juce::MidiMessage::noteOff (10, 42) },
            { at (0.0140), juce::MidiMessage::noteOn (1, 46, (juce::uint8) 127) }, // chokes pad 2
            { at (0.0160), juce::MidiMessage::noteOn (1, 45, (juce::uint8) 40) },
            { at (0.0210), juce::MidiMessage::noteOn (1, 36, (juce::uint8) 64) },  // retrigger
        };
    }

    int renderFrames (double rate) { return (int) std::lround (0.03 * rate); }

    // Renders `frames` frames in blocks whose sizes come from `nextBlockSize`, on dirty buffers.
    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, int frames, const std::vector<host::TimedMidi>& events,
                                     const std::function<int()>& nextBlockSize)
    {
        const int channels = plugin.getTotalNumOutputChannels();
        juce::AudioBuffer<float> out (channels, frames);
        juce::AudioBuffer<float> block (channels, 4096);
        juce::MidiBuffer midi;

        for (int start = 0; start < frames;)
        {
            const int n = juce::jmin (nextBlockSize(), frames - start);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), channels, n);
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (view.getWritePointer (c), 0.25f, n);

            midi.clear();
            for (const auto& e : events)
                if (e.frame >= start && e.frame < start + n)
                    midi.addEvent (e.message, e.frame - start);

            plugin.processBlock (view, midi);

            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, start, view, c, 0, n);
            start += n;
        }

        return out;
    }

    juce::AudioBuffer<float> renderFixed (juce::AudioPluginInstance& plugin, double rate, int blockSize)
    {
        return render (plugin, renderFrames (rate), groove (rate), [blockSize] { return blockSize; });
    }

    // Fresh voices for the next render: a host's stop and start.
    void restart (HostedPlugin& hosted, double rate, int blockSize)
    {
        auto& plugin = hosted.plugin();
        plugin.releaseResources();
        plugin.setRateAndBufferSizeDetails (rate, blockSize);
        plugin.prepareToPlay (rate, blockSize);
    }

    // Every sample finite and either zero or a normal float.
    ::testing::AssertionResult isClean (const juce::AudioBuffer<float>& audio)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const float x = audio.getSample (c, i);
                if (! std::isfinite (x))
                    return ::testing::AssertionFailure() << "non-finite sample at channel " << c << " frame " << i;
                if (x != 0.0f && std::abs (x) < std::numeric_limits<float>::min())
                    return ::testing::AssertionFailure() << "denormal at channel " << c << " frame " << i;
            }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult sameAudio (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
            return ::testing::AssertionFailure() << "shape differs";

        for (int c = 0; c < actual.getNumChannels(); ++c)
            for (int i = 0; i < actual.getNumSamples(); ++i)
                if (std::abs (actual.getSample (c, i) - expected.getSample (c, i)) > tolerance)
                    return ::testing::AssertionFailure() << "channel " << c << " frame " << i << ": " << actual.getSample (c, i)
                                                         << " instead of " << expected.getSample (c, i);
        return ::testing::AssertionSuccess();
    }

    class ConformanceSweep : public ::testing::TestWithParam<host::BundleFormat>
    {
    protected:
        void SetUp() override
        {
            if (! GetParam().built)
                GTEST_SKIP() << "this build makes no " << GetParam().name << " bundle";

            hosted = load (44100.0, referenceBlockSize);
            ASSERT_NE (hosted, nullptr);
            ASSERT_TRUE (hosted->enableAllBusesAndPrepare (44100.0, referenceBlockSize));
            state = hosted->hostStateWith (kitState (folder));
            ASSERT_GT (state.getSize(), 0u) << "the host's state has no place for the plug-in's own";
            hosted->plugin().setStateInformation (state.getData(), (int) state.getSize());
        }

        static bool isLv2() { return juce::String (GetParam().name) == "LV2"; }

        std::unique_ptr<HostedPlugin> load (double rate, int blockSize)
        {
            juce::String error;
            auto plugin = GetParam().load (error, rate, blockSize);
            EXPECT_NE (plugin, nullptr) << error;
            return plugin;
        }

        // The reference render: prepared for and played in blocks of 512.
        juce::AudioBuffer<float> reference (double rate)
        {
            restart (*hosted, rate, referenceBlockSize);
            return renderFixed (hosted->plugin(), rate, referenceBlockSize);
        }

        fixtures::TempFolder folder;
        juce::MemoryBlock state;
        std::unique_ptr<HostedPlugin> hosted;
    };
}

TEST_P (ConformanceSweep, EveryRateAndBlockSizeSoundsTheSame)
{
    auto& plugin = hosted->plugin();

    for (const double rate : sampleRates)
    {
        const auto expected = reference (rate);
        ASSERT_TRUE (isClean (expected)) << rate << " Hz";
        ASSERT_GT (host::peak (expected, 2, 2), 0.0f) << "the kick does not sound at " << rate << " Hz";
        ASSERT_GT (host::peak (expected, 0, 2), 0.0f) << "the main pair does not sound at " << rate << " Hz";

        for (const int blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            restart (*hosted, rate, blockSize);
            const auto audio = renderFixed (plugin, rate, blockSize);
            EXPECT_TRUE (isClean (audio));
            EXPECT_TRUE (sameAudio (audio, expected));
        }

        // Blocks of every size up to the prepared maximum, changing every block.
        SCOPED_TRACE (juce::String (rate) + " Hz, varying blocks");
        restart (*hosted, rate, referenceBlockSize);
        juce::Random random (42);
        const auto varying = render (plugin, renderFrames (rate), groove (rate),
                                     [&random] { return 1 + random.nextInt (referenceBlockSize); });
        EXPECT_TRUE (isClean (varying));
        EXPECT_TRUE (sameAudio (varying, expected));
    }
}

TEST_P (ConformanceSweep, RepeatedPrepareAndReleaseChangeNothing)
{
    auto& plugin = hosted->plugin();
    const auto expected = reference (48000.0);

    // Hosts prepare twice in a row, release twice, and switch rates back and forth.
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        SCOPED_TRACE ("cycle " + juce::String (cycle));
        plugin.prepareToPlay (96000.0, 64);
        plugin.prepareToPlay (48000.0, referenceBlockSize);
        plugin.releaseResources();
        plugin.releaseResources();
        plugin.setRateAndBufferSizeDetails (48000.0, referenceBlockSize);
        plugin.prepareToPlay (48000.0, referenceBlockSize);
        EXPECT_TRUE (sameAudio (renderFixed (plugin, 48000.0, referenceBlockSize), expected));
    }
}

// With only the main bus, the main pair carries everything: what the full layout sends to the
// auxiliary pairs arrives there through the master's pan law (-3 dB at the centre).
TEST_P (ConformanceSweep, OnlyTheMainBusGetsEveryPad)
{
    if (isLv2())
        GTEST_SKIP() << "LV2 ports are fixed: an LV2 host cannot switch buses off";

    const double rate = 44100.0;
    const auto full = reference (rate);

    auto& plugin = hosted->plugin();
    plugin.releaseResources();
    auto layout = host::allStereo (plugin);
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        layout.outputBuses.getReference (bus) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE (hosted->setLayoutAndPrepare (layout, rate, referenceBlockSize));
    ASSERT_EQ (plugin.getTotalNumOutputChannels(), 2);

    const auto mainOnly = renderFixed (plugin, rate, referenceBlockSize);
    EXPECT_TRUE (isClean (mainOnly));

    constexpr float centreGain = 0.70710677f;
    juce::AudioBuffer<float> expected (2, full.getNumSamples());
    for (int c = 0; c < 2; ++c)
    {
        expected.copyFrom (c, 0, full, c, 0, full.getNumSamples());
        for (int pair = 1; pair < full.getNumChannels() / 2; ++pair)
            expected.addFrom (c, 0, full, 2 * pair + c, 0, full.getNumSamples(), centreGain);
    }
    EXPECT_TRUE (sameAudio (mainOnly, expected));

    for (const int blockSize : { 1, 511, 4096 })
    {
        SCOPED_TRACE ("blocks of " + juce::String (blockSize));
        restart (*hosted, rate, blockSize);
        EXPECT_TRUE (sameAudio (renderFixed (plugin, rate, blockSize), mainOnly));
    }
}

TEST_P (ConformanceSweep, AMiddleAuxiliaryBusOffKeepsEveryBlockSizeAlike)
{
    if (isLv2())
        GTEST_SKIP() << "LV2 ports are fixed: an LV2 host cannot switch buses off";

    auto& plugin = hosted->plugin();
    plugin.releaseResources();
    auto layout = host::allStereo (plugin);
    layout.outputBuses.getReference (3) = juce::AudioChannelSet::disabled(); // "HiHat"
    ASSERT_TRUE (hosted->setLayoutAndPrepare (layout, 96000.0, referenceBlockSize));
    ASSERT_EQ (plugin.getTotalNumOutputChannels(), 12);

    const auto expected = renderFixed (plugin, 96000.0, referenceBlockSize);
    ASSERT_TRUE (isClean (expected));
    EXPECT_GT (host::peak (expected), 0.0f);

    for (const int blockSize : { 1, 64, 4096 })
    {
        SCOPED_TRACE ("blocks of " + juce::String (blockSize));
        restart (*hosted, 96000.0, blockSize);
        const auto audio = renderFixed (plugin, 96000.0, blockSize);
        EXPECT_TRUE (isClean (audio));
        EXPECT_TRUE (sameAudio (audio, expected));
    }
}

// Hosts save and restore on their message thread while their audio thread keeps rendering.
// (JUCE's VST3 host hands state calls to the message thread, so these run on this test's own.)
TEST_P (ConformanceSweep, StateSavedAndRestoredWhileAudioRuns)
{
    auto& plugin = hosted->plugin();
    const auto before = reference (44100.0);
    restart (*hosted, 44100.0, 128);

    std::atomic<bool> stop { false }, clean { true }, sounded { false };
    std::atomic<int> blocks { 0 };
    std::thread audioThread ([&] {
        juce::AudioBuffer<float> block (plugin.getTotalNumOutputChannels(), 128);
        while (! stop)
        {
            juce::MidiBuffer midi;
            if (blocks % 8 == 0)
                for (const int note : { 36, 38, 42, 60 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), (note * 7) % 128);
            plugin.processBlock (block, midi);
            if (! isClean (block))
                clean = false;
            if (host::peak (block) > 0.0f)
                sounded = true;
            ++blocks;
        }
    });

    for (int i = 0; i < 30; ++i)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        EXPECT_GT (saved.getSize(), 0u);
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    }

    // Let the audio thread render a little past the last restore, even on a slow machine.
    const int target = blocks + 20;
    while (blocks < target)
        std::this_thread::yield();
    stop = true;
    audioThread.join();

    EXPECT_TRUE (clean);
    EXPECT_TRUE (sounded);

    // The kit is still whole afterwards: it plays the reference exactly.
    EXPECT_TRUE (sameAudio (reference (44100.0), before));
}

TEST_P (ConformanceSweep, HundredInstancesCreatedAndDestroyed)
{
    hosted.reset();

    for (int i = 0; i < 100; ++i)
    {
        auto instance = load (44100.0, 256);
        ASSERT_NE (instance, nullptr) << "instance " << i;
        ASSERT_TRUE (instance->enableAllBusesAndPrepare (44100.0, 256));

        // Every tenth one gets the kit and plays it; the rest come and go at once, as when a
        // host scans or builds a project.
        if (i % 10 == 0)
        {
            instance->plugin().setStateInformation (state.getData(), (int) state.getSize());
            const auto rendered = host::renderBlocks (instance->plugin(), 256, 4, groove (44100.0));
            ASSERT_TRUE (isClean (rendered.audio)) << "instance " << i;
            ASSERT_GT (host::peak (rendered.audio), 0.0f) << "instance " << i;
        }
    }
}

// The host's panic: all sound off arrives as MIDI in LV2; a VST3 host passes no controllers and
// stops processing instead. Either way nothing sounds 5 ms on.
TEST_P (ConformanceSweep, TheHostsPanicSilencesEveryPadWithin5ms)
{
    auto& plugin = hosted->plugin();
    constexpr double rate = 44100.0;
    const int at = 2 * referenceBlockSize; // after the groove's last note, while its hits still sound
    const int within5ms = (int) (0.005 * rate);
    const auto blocks = [] { return referenceBlockSize; };

    restart (*hosted, rate, referenceBlockSize);
    const auto untouched = render (plugin, at + within5ms, groove (rate), blocks);
    ASSERT_GT (host::peak (untouched), 0.01f);
    ASSERT_GT (untouched.getMagnitude (0, at, within5ms) + untouched.getMagnitude (2, at, within5ms), 0.001f)
        << "still sounding when the panic comes";

    restart (*hosted, rate, referenceBlockSize);
    render (plugin, at, groove (rate), blocks);

    std::vector<host::TimedMidi> panic;
    if (isLv2())
        panic.push_back ({ 0, juce::MidiMessage::allSoundOff (1) });
    else
        plugin.reset();

    const auto after = render (plugin, 4 * referenceBlockSize, panic, blocks);
    for (int c = 0; c < after.getNumChannels(); ++c)
        EXPECT_EQ (after.getMagnitude (c, within5ms, after.getNumSamples() - within5ms), 0.0f) << "channel " << c;
}

// A host's all notes off (on any channel) ends held notes: the gate hi-hat goes through its
// release exactly as at its own note-off, while the one-shot tom rings on as a struck drum does.
TEST_P (ConformanceSweep, AllNotesOffReleasesGatePadsAndLetsOneShotsRing)
{
    if (! isLv2())
        GTEST_SKIP() << "a VST3 host passes no controllers to the plug-in";

    auto& plugin = hosted->plugin();
    constexpr double rate = 44100.0;
    const int notesOffAt = 256;
    const int frames = 1400; // both samples still sound at the end when left alone
    const auto blocks = [] { return referenceBlockSize; };
    const auto pairStart = [&plugin] (int bus) { return plugin.getChannelIndexInProcessBlockBuffer (false, bus, 0); };
    const int hiHat = pairStart (3), toms = pairStart (4);

    const std::vector<host::TimedMidi> hits {
        { 0, juce::MidiMessage::noteOn (10, 42, (juce::uint8) 100) }, // gate
        { 0, juce::MidiMessage::noteOn (10, 45, (juce::uint8) 100) }, // one-shot
    };
    const auto renderWith = [&] (std::optional<juce::MidiMessage> extra) {
        auto events = hits;
        if (extra)
            events.push_back ({ notesOffAt, *extra });
        restart (*hosted, rate, referenceBlockSize);
        return render (plugin, frames, events, blocks);
    };
    const auto pairPeak = [frames] (const juce::AudioBuffer<float>& audio, int pair, int from) {
        return juce::jmax (audio.getMagnitude (pair, from, frames - from), audio.getMagnitude (pair + 1, from, frames - from));
    };

    const auto untouched = renderWith (std::nullopt);
    const auto hiHatNoteOff = renderWith (juce::MidiMessage::noteOff (10, 42));
    const auto allNotesOff = renderWith (juce::MidiMessage::allNotesOff (16));

    ASSERT_GT (pairPeak (untouched, hiHat, frames - 100), 0.001f) << "the hi-hat has ended by itself";
    ASSERT_GT (pairPeak (untouched, toms, frames - 100), 0.001f) << "the tom has ended by itself";
    ASSERT_LT (pairPeak (hiHatNoteOff, hiHat, frames - 100), 0.5f * pairPeak (untouched, hiHat, frames - 100))
        << "the hi-hat's note-off did not release it";

    EXPECT_TRUE (sameAudio (allNotesOff, hiHatNoteOff)) << "all notes off is not the gate pad's note-off";
    for (const int c : { toms, toms + 1 })
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (allNotesOff.getSample (c, i), untouched.getSample (c, i)) << "all notes off touched the one-shot tom at frame " << i;
}

INSTANTIATE_TEST_SUITE_P (Bundles, ConformanceSweep, ::testing::ValuesIn (host::bundleFormats), host::bundleFormatName);
