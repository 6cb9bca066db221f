#include "engine/KovaltoProcessor.h"
#include "support/EngineHarness.h"
#include "support/KitSnapshot.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

// A state and a .drumkit saved by an earlier release, with what that release rendered from them,
// kept under tests/data/stored-kits. Every setting there that later releases gave new meanings to
// (pan, master pan, velocity tracking, the envelope, chokes, layer gaps and overlaps, round robin)
// must still sound bit for bit as it did.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, renderFrames = 96000;

    // The samples' folder as it was when the state was saved; the state names its files by
    // absolute paths, so a test puts the same files elsewhere and moves the paths with them.
    const juce::String savedFolder ("/tmp/kovalto-stored-kit-samples");

    juce::File dataFolder() { return juce::File (KOVALTO_TEST_DATA_DIR).getChildFile ("stored-kits"); }

    // Deterministic noise, the same on every machine.
    struct Noise
    {
        juce::uint32 state;
        float next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return (float) (state >> 8) / 8388608.0f - 1.0f;
        }
    };

    juce::AudioBuffer<float> tone (int channels, int frames, double hz, double decaySeconds, juce::uint32 noiseSeed, float noiseAmount)
    {
        Noise noise { noiseSeed };
        juce::AudioBuffer<float> b (channels, frames);
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            const float env = (float) std::exp (-t / decaySeconds);
            const float v = env * (0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * t) + noiseAmount * noise.next());
            for (int c = 0; c < channels; ++c)
                b.setSample (c, i, c == 0 ? v : 0.8f * v);
        }
        return b;
    }

    // The samples the stored kits play, written into `folder`.
    void writeSamples (const juce::File& folder)
    {
        folder.createDirectory();
        auto write = [&] (const char* name, const juce::AudioBuffer<float>& b) { fixtures::writeWav (folder.getChildFile (name), b, rate, 32); };
        write ("kick.wav", tone (1, 14400, 58.0, 0.08, 1, 0.05f));
        write ("snare-soft-1.wav", tone (1, 9600, 190.0, 0.05, 2, 0.4f));
        write ("snare-soft-2.wav", tone (1, 9600, 185.0, 0.05, 3, 0.4f));
        write ("snare-hard.wav", tone (2, 12000, 200.0, 0.07, 4, 0.7f));
        write ("snare-any.wav", tone (1, 12000, 230.0, 0.06, 5, 0.3f));
        write ("hat-closed.wav", tone (2, 4800, 6000.0, 0.02, 6, 0.6f));
        write ("hat-open.wav", tone (2, 40000, 5500.0, 0.3, 7, 0.6f));
        write ("tom.wav", tone (1, 24000, 110.0, 0.15, 8, 0.1f));
    }

    // Notes at every kind of velocity, rolls, gated notes and chokes.
    juce::MidiBuffer groove()
    {
        juce::MidiBuffer midi;
        const int kick = 36, snare = 38, closedHat = 42, openHat = 46, tom = 45;
        auto on = [&] (int note, int velocity, int frame) { midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), frame); };
        auto off = [&] (int note, int frame) { midi.addEvent (juce::MidiMessage::noteOff (1, note), frame); };

        const int step = 6000;
        const int velocities[] = { 127, 20, 64, 100, 70, 76, 40, 110, 1, 90, 63, 80, 127, 50, 72, 100 };
        for (int i = 0; i < 16; ++i)
        {
            const int frame = 100 + i * step;
            if (i % 4 == 0) on (kick, velocities[i], frame);
            if (i % 2 == 1) on (snare, velocities[i], frame);
            on (snare, velocities[(i + 5) % 16], frame + 3000);
            if (i % 4 == 2) { on (openHat, velocities[i], frame); off (openHat, frame + 2500); }
            else on (closedHat, velocities[(i + 3) % 16], frame + 1500);
            if (i % 3 == 0) { on (tom, velocities[(i + 7) % 16], frame + 700); off (tom, frame + 4000); }
        }
        return midi;
    }

    juce::AudioBuffer<float> render (KovaltoProcessor& processor)
    {
        return harness::renderMainPair (processor, renderFrames, blockSize, groove());
    }

    juce::MemoryBlock storedStateFor (const juce::File& samples)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (dataFolder().getChildFile ("state.kovalto").loadFileAsData (bytes));
        const auto text = juce::String (juce::CharPointer_UTF8 ((const char*) bytes.getData() + 8))
                              .replace (savedFolder, samples.getFullPathName());
        return fixtures::chunkFromText (text);
    }

    juce::AudioBuffer<float> readRender (const juce::String& name)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (dataFolder().getChildFile (name)));
        juce::AudioBuffer<float> b;
        if (reader == nullptr)
            return b;
        b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }

    // The first frame where the two differ in any bit, or -1.
    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                if (std::memcmp (a.getReadPointer (c, i), b.getReadPointer (c, i), sizeof (float)) != 0)
                    return i;
        return -1;
    }

    void prepare (KovaltoProcessor& processor)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }
}

TEST (StoredKitSound, AnEarlierReleasesStateAndKitFileRenderBitForBit)
{
    fixtures::TempFolder temp;
    const auto samples = temp.file ("samples");
    writeSamples (samples);

    struct Case
    {
        const char* what;
        bool loadKitFile;
        const char* reference;
    };

    for (const auto& c : { Case { "the state", false, "state-render.wav" }, Case { "the state, then the .drumkit", true, "kit-render.wav" } })
    {
        SCOPED_TRACE (c.what);
        KovaltoProcessor processor;
        prepare (processor);
        const auto state = storedStateFor (samples);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        if (c.loadKitFile)
        {
            const auto kitFile = samples.getChildFile ("stored.drumkit");
            ASSERT_TRUE (dataFolder().getChildFile ("stored.drumkit").copyFileTo (kitFile));
            ASSERT_TRUE (processor.loadKit (kitFile));
        }

        const auto expected = readRender (c.reference);
        ASSERT_EQ (expected.getNumSamples(), renderFrames);
        const auto rendered = render (processor);
        EXPECT_GT (rendered.getMagnitude (0, renderFrames), 0.05f);
        EXPECT_EQ (firstDifference (rendered, expected), -1);
    }
}
