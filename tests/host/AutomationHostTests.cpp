// Host automation through the built bundles: a parameter a host sets between blocks reaches the
// sound as a short ramp from the block it arrives in, never as a stair at the block's edge, while
// notes still start on their own frame; the master volume scales every bus with separate outputs.

#include "host/BundleFormats.h"
#include "host/HostedPlugin.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using host::HostedPlugin;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    // The longest a change may take to reach the sound, and so the shortest ramp a block's change
    // may be spread over.
    constexpr double smoothingSeconds = 0.005;
    const int smoothingFrames = (int) (smoothingSeconds * rate);
    constexpr float tolerance = 1.0e-6f;

    // Pads 1..7 (notes 36..42) each hold `sample` with an envelope that opens at once, so every
    // output frame is the sample times the pad's and the master's gains; with separate outputs
    // pad n plays through bus n - 1.
    juce::MemoryBlock kitState (const juce::File& sample, bool multiOut, bool writeVolumeOnEveryBus)
    {
        juce::XmlElement root ("KovaltoState");
        root.setAttribute ("numPads", 7);
        root.setAttribute ("multiOut", multiOut ? 1 : 0);
        if (writeVolumeOnEveryBus)
            root.setAttribute ("masterVolumeOnEveryBus", 1);

        for (int index = 0; index < 7; ++index)
        {
            auto* pad = root.createNewChildElement ("Pad");
            pad->setAttribute ("index", index);
            pad->setAttribute ("midiNote", 36 + index);
            pad->setAttribute ("outputBus", index);
            pad->setAttribute ("attack", 0.0);
            pad->setAttribute ("sustain", 1.0);
            pad->setAttribute ("samplePath", sample.getFullPathName());
        }

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (root, state);
        return state;
    }

    class HostAutomation : public ::testing::TestWithParam<host::BundleFormat>
    {
    protected:
        void SetUp() override
        {
            if (! GetParam().built)
                GTEST_SKIP() << "this build makes no " << GetParam().name << " bundle";

            juce::String error;
            hosted = GetParam().load (error, rate, blockSize);
            ASSERT_NE (hosted, nullptr) << error;
            ASSERT_TRUE (hosted->enableAllBusesAndPrepare (rate, blockSize));
            restore (dc, false, true);
        }

        void restore (const juce::File& sample, bool multiOut, bool writeVolumeOnEveryBus)
        {
            const auto state = hosted->hostStateWith (kitState (sample, multiOut, writeVolumeOnEveryBus));
            ASSERT_GT (state.getSize(), 0u);
            hosted->plugin().setStateInformation (state.getData(), (int) state.getSize());
        }

        // Silent again, as a host stops and starts playing.
        void restart()
        {
            hosted->plugin().releaseResources();
            ASSERT_TRUE (hosted->enableAllBusesAndPrepare (rate, blockSize));
        }

        juce::AudioProcessorParameter& parameter (const juce::String& name)
        {
            for (auto* p : hosted->plugin().getParameters())
                if (p->getName (100) == name)
                    return *p;
            throw std::runtime_error ("no parameter " + name.toStdString());
        }

        // Pad 1 struck at the first frame and held, with `automate` setting parameters before
        // each block.
        juce::AudioBuffer<float> playPadOne (int numBlocks, const std::function<void (int)>& automate)
        {
            const std::vector<host::TimedMidi> events { { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) } };
            return host::renderBlocks (hosted->plugin(), blockSize, numBlocks, events, automate).audio;
        }

        fixtures::TempFolder folder;
        juce::File dc = fixtures::writeWav (folder.file ("dc.wav"), fixtures::constant (2, (int) rate * 2, 0.5f), rate, 32);
        std::unique_ptr<HostedPlugin> hosted;
    };

    // The largest change from one frame to the next over [from, to).
    float largestStep (const juce::AudioBuffer<float>& audio, int channel, int from, int to)
    {
        float largest = 0.0f;
        for (int i = juce::jmax (1, from); i < to; ++i)
            largest = juce::jmax (largest, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));
        return largest;
    }
}

TEST_P (HostAutomation, ARampOfPadVolumeOverTenBlocksHasNoStairs)
{
    auto& volume = parameter ("Pad 1 Volume");
    const auto out = playPadOne (14, [&] (int block) {
        if (block >= 2 && block < 12)
            volume.setValue (0.5f - 0.04f * (float) (block - 1)); // gain 1.0 down to 0.2, a step per block
    });

    // Each block's change is spread over at least the smoothing time: no frame moves by more than
    // that share of the largest change from one block's end to the next.
    float largestBlockChange = 0.0f;
    for (int block = 2; block < 14; ++block)
        largestBlockChange = juce::jmax (largestBlockChange, std::abs (out.getSample (0, block * blockSize - 1)
                                                                       - out.getSample (0, (block + 1) * blockSize - 1)));
    ASSERT_GT (largestBlockChange, 0.01f) << "the automation never reached the sound";

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LE (largestStep (out, channel, blockSize, 14 * blockSize), largestBlockChange / (float) smoothingFrames * 1.02f + tolerance)
            << "channel " << channel;

    // And the ramp ends where the host's did: gain 0.2 of 1.0.
    EXPECT_NEAR (out.getSample (0, 14 * blockSize - 1), 0.2f * out.getSample (0, blockSize - 1), 1.0e-4f);
}

TEST_P (HostAutomation, AStepOfAnyVolumeOrPanIsAFadeNoLongerThanTheSmoothingTime)
{
    struct Case
    {
        const char* name;
        float before, after; // normalised
    };

    const Case cases[] = {
        { "Pad 1 Volume", 0.5f, 0.125f },
        { "Pad 1 Volume", 0.25f, 1.0f },
        { "Pad 1 Pan", 0.5f, 0.0f },
        { "Pad 1 Pan", 0.0f, 1.0f },
        { "Master Volume", 0.5f, 0.125f },
        { "Master Volume", 0.0f, 0.5f },
        { "Master Pan", 0.5f, 1.0f },
        { "Master Pan", 1.0f, 0.0f },
    };

    constexpr int changeBlock = 4, numBlocks = 7;
    const int changeFrame = changeBlock * blockSize;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String (c.before) + " to " + juce::String (c.after));
        for (const auto* name : { "Pad 1 Volume", "Pad 1 Pan", "Master Volume", "Master Pan" })
            parameter (name).setValue (0.5f); // unity gains, centred
        auto& p = parameter (c.name);
        p.setValue (c.before);
        restart();
        const auto out = playPadOne (numBlocks, [&] (int block) {
            if (block == changeBlock)
                p.setValue (c.after);
        });

        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE ("channel " + std::to_string (channel));
            const float old = out.getSample (channel, changeFrame - 1);
            const float now = out.getSample (channel, numBlocks * blockSize - 1);

            // Nothing moves before the block the change arrives in, and every frame from the
            // smoothing time on plays the new setting.
            EXPECT_NEAR (out.getSample (channel, changeFrame - blockSize), old, tolerance);
            for (int i = changeFrame + smoothingFrames + 1; i < numBlocks * blockSize; ++i)
                ASSERT_NEAR (out.getSample (channel, i), now, tolerance) << "frame " << i;

            // In between, a straight fade.
            EXPECT_LE (largestStep (out, channel, changeFrame - 1, changeFrame + smoothingFrames + 2),
                       std::abs (now - old) / (float) smoothingFrames * 1.02f + tolerance);
        }
    }
}

TEST_P (HostAutomation, AStepOfCutoffOrResonanceSweepsTheFilterOverTheSmoothingTime)
{
    // A 3 kHz tone through Pad 1's low-pass: opening the filter, or raising its resonance at the
    // tone, makes it much louder. Switched at once the whole change would be heard on the first
    // frames after the block's start; swept, the first millisecond is still far from it.
    restore (fixtures::writeWav (folder.file ("tone.wav"),
                                 fixtures::makeBuffer (2, (int) rate * 2, [] (int i) {
                                     return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 3000.0f * (float) i / (float) rate);
                                 }), rate, 32),
             false, true);

    struct Case
    {
        const char* name;
        const char* before;
        const char* after;
        const char* cutoff; // held meanwhile
    };

    const Case cases[] = {
        { "Pad 1 Cutoff", "500", "10000", nullptr },
        { "Pad 1 Resonance", "0.7", "8", "3000" },
    };

    constexpr int changeBlock = 8, numBlocks = 12;
    const int changeFrame = changeBlock * blockSize;
    const auto peakOver = [] (const juce::AudioBuffer<float>& audio, int from, int to) {
        return audio.getMagnitude (0, from, to - from);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& p = parameter (c.name);
        if (c.cutoff != nullptr)
            parameter ("Pad 1 Cutoff").setValue (parameter ("Pad 1 Cutoff").getValueForText (c.cutoff));
        p.setValue (p.getValueForText (c.before));
        restart();
        const auto out = playPadOne (numBlocks, [&] (int block) {
            if (block == changeBlock)
                p.setValue (p.getValueForText (c.after));
        });

        const int millisecond = (int) (0.001 * rate);
        const float before = peakOver (out, changeFrame - 2 * millisecond, changeFrame);
        const float settled = peakOver (out, changeFrame + 15 * millisecond, changeFrame + 25 * millisecond);
        const float firstMillisecond = peakOver (out, changeFrame, changeFrame + millisecond);
        ASSERT_GT (settled, 3.0f * before) << "the change did not reach the sound";

        EXPECT_LT (firstMillisecond - before, 0.5f * (settled - before));
        EXPECT_GT (peakOver (out, changeFrame + 8 * millisecond, changeFrame + 15 * millisecond), 0.8f * settled);
    }
}

TEST_P (HostAutomation, NotesStartOnTheirFrameAtTheVolumeOfTheirBlock)
{
    // A click per note, each long over before the next block: every block's volume reaches the
    // next note whole, on the note's own frame.
    restore (fixtures::writeWav (folder.file ("click.wav"), fixtures::click (2, 64), rate, 32), false, true);
    auto& volume = parameter ("Pad 1 Volume");

    const int notes[] = { 5, 600, 1100, 1535, 2048, 3000, 3583 };
    const float volumes[] = { 0.5f, 0.25f, 0.75f, 1.0f, 0.125f, 0.375f, 0.5f, 0.625f }; // normalised, one per block
    std::vector<host::TimedMidi> events;
    for (const int frame : notes)
        events.push_back ({ frame, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) });

    const auto out = host::renderBlocks (hosted->plugin(), blockSize, 8, events, [&] (int block) {
        volume.setValue (volumes[block]);
    }).audio;

    for (const int frame : notes)
    {
        SCOPED_TRACE ("note at frame " + std::to_string (frame));
        // A click of 1 through the pad's and the master's centre pans (0.5 in all) at the block's gain
        // (0 .. 2 for 0 .. 1).
        const float expected = 0.5f * 2.0f * volumes[frame / blockSize];
        EXPECT_NEAR (out.getSample (0, frame), expected, 1.0e-5f);
        EXPECT_EQ (out.getSample (0, frame - 1), 0.0f);
    }
}

TEST_P (HostAutomation, MasterVolumeHalvesEveryBusWithSeparateOutputs)
{
    struct Case
    {
        const char* what;
        bool writeVolumeOnEveryBus;
        float auxiliaryRatio;
    };

    const Case cases[] = {
        { "a state of this version", true, 0.5f },
        { "a state from before the master volume reached every bus", false, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restore (dc, true, c.writeVolumeOnEveryBus);
        restart();
        auto& volume = parameter ("Master Volume");
        volume.setValue (0.5f);

        std::vector<host::TimedMidi> events;
        for (int note = 36; note < 43; ++note)
            events.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 127) });
        const auto out = host::renderBlocks (hosted->plugin(), blockSize, 8, events, [&] (int block) {
            if (block == 4)
                volume.setValue (0.25f);
        }).audio;
        volume.setValue (0.5f);

        ASSERT_EQ (out.getNumChannels(), 14);
        for (int channel = 0; channel < 14; ++channel)
        {
            const float full = out.getSample (channel, 4 * blockSize - 1);
            ASSERT_GT (full, 0.1f) << "channel " << channel << " is silent";
            EXPECT_NEAR (out.getSample (channel, 8 * blockSize - 1) / full, channel < 2 ? 0.5f : c.auxiliaryRatio, 1.0e-4f)
                << "channel " << channel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostAutomation, ::testing::ValuesIn (host::bundleFormats), host::bundleFormatName);
