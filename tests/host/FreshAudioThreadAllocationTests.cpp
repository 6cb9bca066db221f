// The built bundles loaded as hosts load them (dlopen), played on an audio thread the host made
// after loading and that never called into the plug-in before: every block, with notes, parameter
// changes and a state restored meanwhile on the message thread, runs without one heap call on that
// thread. Inside one program the plug-in's thread-local variables are static; in a module loaded
// with dlopen they may be allocated on each thread's first touch, which only this setting shows.

#include "host/BundleFormats.h"
#include "host/HostedPlugin.h"
#include "realtime/AllocationCounter.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using host::HostedPlugin;

namespace
{
    constexpr double hostRate = 44100.0;
    constexpr int blockSize = 256;

    juce::File writeTone (const juce::File& file, double rate, float frequency, int frames)
    {
        return fixtures::writeWav (file, fixtures::decayingSine (2, frames, 0.5f, 3.0f, frequency), rate, 24);
    }

    // Four pads, two of them at another rate than the host's (so the resampler plays too), with
    // filters and envelopes that the parameter changes below move; the longest streams from disk
    // when `stream` is on (as a state from before streaming existed, the other holds it whole).
    juce::MemoryBlock kitState (const fixtures::TempFolder& folder, bool stream)
    {
        juce::XmlElement root ("KovaltoState");
        root.setAttribute ("numPads", 13);
        if (stream)
            root.setAttribute ("streamSamples", 1);

        const std::tuple<int, int, juce::File> pads[] = {
            { 0, 36, writeTone (folder.file ("kick.wav"), hostRate, 0.03f, 6000) },
            { 1, 38, writeTone (folder.file ("snare.wav"), 48000.0, 0.2f, 5000) },
            { 2, 42, writeTone (folder.file ("hat.wav"), hostRate, 0.4f, 3000) },
            { 3, 46, writeTone (folder.file ("ride.wav"), 48000.0, 0.05f, 48000 * 3) },
        };

        for (const auto& [index, note, sample] : pads)
        {
            auto* pad = root.createNewChildElement ("Pad");
            pad->setAttribute ("index", index);
            pad->setAttribute ("midiNote", note);
            pad->setAttribute ("cutoff", 4000.0);
            pad->setAttribute ("resonance", 0.4);
            pad->setAttribute ("samplePath", sample.getFullPathName());
        }

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (root, state);
        return state;
    }

    class FreshAudioThread : public ::testing::TestWithParam<host::BundleFormat>
    {
    protected:
        void SetUp() override
        {
            if (! GetParam().built)
                GTEST_SKIP() << "this build makes no " << GetParam().name << " bundle";
            if (! AllocationCounter::available())
                GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";

            juce::String error;
            hosted = GetParam().load (error, hostRate, blockSize);
            ASSERT_NE (hosted, nullptr) << error;
            hosted->playInRealTime(); // streamed hits read what the disk reader has delivered, waiting for nothing
            ASSERT_TRUE (hosted->enableAllBusesAndPrepare (hostRate, blockSize));
        }

        juce::AudioProcessorParameter* parameterNamed (const juce::String& name)
        {
            for (auto* parameter : hosted->plugin().getParameters())
                if (parameter->getName (100) == name)
                    return parameter;
            return nullptr;
        }

        fixtures::TempFolder folder;
        std::unique_ptr<HostedPlugin> hosted;
    };
}

TEST_P (FreshAudioThread, PlaysNotesParameterChangesAndARestoreWithoutAHeapCall)
{
    auto& plugin = hosted->plugin();

    std::vector<juce::AudioProcessorParameter*> automated;
    for (const auto* name : { "Master Volume", "Master Pan", "Pad 1 Volume", "Pad 1 Pan", "Pad 2 Cutoff",
                              "Pad 2 Resonance", "Pad 3 Pitch", "Pad 3 Decay" })
    {
        automated.push_back (parameterNamed (name));
        ASSERT_NE (automated.back(), nullptr) << name;
    }

    // Everything the audio thread touches is made here, as a host makes it before playing.
    juce::AudioBuffer<float> block (plugin.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    for (const bool stream : { false, true })
    {
        SCOPED_TRACE (stream ? "streaming" : "every sample held whole");
        const auto state = hosted->hostStateWith (kitState (folder, stream));
        ASSERT_GT (state.getSize(), 0u);

        std::atomic<bool> restored { false }, stop { false };
        std::atomic<int> blocks { 0 }, allocations { -1 }, frees { -1 }, soundingBlocksAfterRestore { 0 };

        const auto playBlock = [&] (int b) {
            midi.clear();
            if (b % 4 == 0)
                for (const int note : { 36, 38, 42, 46 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (60 + b % 60)), (note * 5 + b) % blockSize);
            if (b % 4 == 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 42), 17);

            // Automation: every block moves every automated parameter.
            for (size_t p = 0; p < automated.size(); ++p)
                automated[p]->setValue (0.5f + 0.4f * std::sin (0.05f * (float) (b + 7 * (int) p)));

            plugin.processBlock (block, midi);
        };

        // JUCE's hosting code (this program's, not the plug-in's) sizes its own channel and event
        // lists on the first blocks it sees: let it do so here, on another thread than the audio one.
        // Its LV2 host queues what the plug-in sends for an editor, which the message loop empties:
        // the waits below run that loop, as a host's message thread does.
        for (int b = 0; b < 64; ++b)
            playBlock (b);

        std::thread audioThread ([&] {
            AllocationCounter counter;

            for (int b = 0; ! stop; ++b)
            {
                const bool wasRestored = restored;
                playBlock (b);
                // About the pace of a real device, so the message thread keeps up as in a host.
                std::this_thread::sleep_for (std::chrono::milliseconds (2));

                if (wasRestored && block.getMagnitude (0, blockSize) > 0.0f)
                    ++soundingBlocksAfterRestore;
                ++blocks;
            }

            allocations = counter.allocations();
            frees = counter.frees();
        });

        const auto waitForBlocks = [&] (int count) {
            const int target = blocks + count;
            while (blocks < target && ! stop)
                host::runMessageLoopFor (2);
        };

        waitForBlocks (20);
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        restored = true;

        // Until the restored kit has sounded for a while (its samples reach the audio thread when
        // decoded), or a generous time has passed on a slow machine.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (soundingBlocksAfterRestore < 40 && juce::Time::getMillisecondCounter() < deadline)
            waitForBlocks (1);
        waitForBlocks (20);

        stop = true;
        audioThread.join();

        EXPECT_GE (soundingBlocksAfterRestore, 40) << "the restored kit never sounded";
        EXPECT_EQ (allocations, 0) << "heap allocations on the audio thread over " << blocks << " blocks";
        EXPECT_EQ (frees, 0) << "heap frees on the audio thread over " << blocks << " blocks";
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, FreshAudioThread, ::testing::ValuesIn (host::bundleFormats), host::bundleFormatName);
