#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using Events = std::vector<std::pair<int, juce::MidiMessage>>;

    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;
    constexpr float sampleLevel = 0.5f;
    const float centreGain = std::cos (0.25f * juce::MathConstants<float>::pi);
    // A full-velocity hit, attack 0, through the pad's centre pan and the master's (a balance at unity).
    const float oneHit = sampleLevel * centreGain;

    juce::MidiMessage on (int note, int velocity = 127) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
    juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

    // Pads 0 and 1 (notes 36 and 38) hold a two-second constant sample and start at full level,
    // so the output shows how many hits sound at once. Renders whole sessions through the
    // processor block by block, MIDI at its frames, and returns the main left channel.
    class Overlap : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto file = fixtures::writeWav (folder.file ("long.wav"), fixtures::constant (1, 2 * (int) rate, sampleLevel), rate, 32);
            for (int i = 0; i < 2; ++i)
            {
                auto& pad = processor.pads[(size_t) i];
                ASSERT_TRUE (pad.loadSample (file, processor.formatManager));
                pad.attack = 0.0f;
                pad.outputBus = 0;
            }
            processor.limiterEnabled = false; // sixteen hits add up beyond full scale
            processor.setNonRealtime (true); // rendered as fast as the test runs, as a bounce is
            processor.prepareToPlay (rate, blockSize);
        }

        std::vector<float> play (int frames, Events events)
        {
            std::vector<float> left;
            for (int start = 0; start < frames; start += blockSize)
            {
                juce::MidiBuffer midi;
                for (const auto& [frame, message] : events)
                    if (frame >= start && frame < start + blockSize)
                        midi.addEvent (message, frame - start);
                const auto out = harness::renderBlock (processor, 2, blockSize, midi);
                left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
            }
            left.resize ((size_t) frames);
            return left;
        }

        fixtures::TempFolder folder;
        KovaltoProcessor processor;
    };

    constexpr int ms100 = 4410;
}

TEST_F (Overlap, EveryHitSoundsUntilThePadRunsOutOfVoices)
{
    struct Case
    {
        const char* what;
        int voices;
        std::vector<int> hits;     // frames of full-velocity hits on pad 0
        int at;                    // frame looked at
        float hitsHeard;           // full-level hits sounding there
    };

    const Case cases[] = {
        { "one hit", 8, { 0 }, ms100 + 1000, 1.0f },
        { "two hits 100 ms apart: twice the level while both play", 8, { 0, ms100 }, ms100 + 1000, 2.0f },
        { "before the second hit, only the first", 8, { 0, ms100 }, ms100 - 10, 1.0f },
        { "five hits, eight voices", 8, { 0, 500, 1000, 1500, 2000 }, 3000, 5.0f },
        { "one voice: the second hit replaces the first", 1, { 0, ms100 }, ms100 + 1000, 1.0f },
        { "two voices: a third hit replaces the oldest", 2, { 0, ms100, 2 * ms100 }, 2 * ms100 + 1000, 2.0f },
        { "sixteen voices, the most a pad plays", 16, std::vector<int> (20, 0), 1000, 16.0f },
        { "a voices setting out of range counts as the nearest allowed", 40, std::vector<int> (20, 0), 1000, 16.0f },
        { "none counts as one", 0, { 0, ms100 }, ms100 + 1000, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.releaseResources();
        processor.pads[0].voices = c.voices;

        Events events;
        for (const int frame : c.hits)
            events.push_back ({ frame, on (36) });

        const auto left = play (c.at + 1, events);
        EXPECT_NEAR (left[(size_t) c.at], c.hitsHeard * oneHit, 1.0e-4f);
    }
}

TEST_F (Overlap, EachHitKeepsItsOwnVelocityAndSample)
{
    // A layer of two round-robin samples at different levels.
    const auto layers = folder.file ("layers");
    layers.createDirectory();
    fixtures::writeWav (layers.getChildFile ("Hit_1.wav"), fixtures::constant (1, (int) rate, 0.5f), rate, 32);
    fixtures::writeWav (layers.getChildFile ("Hit_2.wav"), fixtures::constant (1, (int) rate, 0.125f), rate, 32);
    ASSERT_TRUE (processor.pads[1].loadLayersFromFolder (layers, processor.formatManager));

    struct Case
    {
        const char* what;
        int note;
        int firstVelocity, secondVelocity;
        float expected; // the sum heard while both play
    };

    const Case cases[] = {
        { "velocities 127 and 64", 36, 127, 64, oneHit * (1.0f + 64.0f / 127.0f) },
        { "round robin: the first sample, then the second", 38, 127, 127, (0.5f + 0.125f) * centreGain },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.releaseResources();
        const auto left = play (2000, { { 0, on (c.note, c.firstVelocity) }, { 1000, on (c.note, c.secondVelocity) } });
        EXPECT_NEAR (left[1500], c.expected, 1.0e-4f);
    }
}

TEST_F (Overlap, AHitMadeRoomForFadesOutWithoutAClick)
{
    processor.pads[0].voices = 2;
    const int third = 2 * ms100;
    const auto stealing = play (third + 2000, { { 0, on (36) }, { ms100, on (36) }, { third, on (36) } });

    // The same without the first hit: what is left over is the first hit's own sound.
    processor.releaseResources();
    processor.pads[0].voices = 8;
    const auto withoutFirst = play (third + 2000, { { ms100, on (36) }, { third, on (36) } });

    std::vector<float> first (stealing.size());
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = stealing[i] - withoutFirst[i];

    EXPECT_NEAR (first[(size_t) third - 1], oneHit, 1.0e-5f) << "plays on up to the third hit";

    // A linear 10 ms fade: each frame steps by 1/441 of the level, below -60 dBFS for this -12 dBFS
    // hit; cut dead it would drop by the whole level at once.
    float largestStep = 0.0f;
    for (int i = third; i < third + 2000; ++i)
        largestStep = std::max (largestStep, std::abs (first[(size_t) i] - first[(size_t) i - 1]));
    EXPECT_LT (largestStep, 0.001f);

    const int fadeFrames = (int) std::lround (DrumPad::voiceStealFadeSeconds * rate);
    EXPECT_GT (std::abs (first[(size_t) (third + fadeFrames / 2)]), 0.3f * oneHit) << "fading, not cut";
    for (int i = third + fadeFrames + 1; i < third + 2000; ++i)
        ASSERT_NEAR (first[(size_t) i], 0.0f, 1.0e-6f) << "gone about 10 ms after the third hit, frame " << i;
}

TEST_F (Overlap, NoteOffsAndChokesReleaseEveryVoice)
{
    struct Case
    {
        const char* what;
        std::function<void (KovaltoProcessor&)> setUp;
        Events events;
        std::vector<int> silentPads, soundingPads; // after the releases have run out
        float hitsHeard;                           // full-level hits still sounding then
    };

    const auto gate = [] (KovaltoProcessor& p) { p.pads[0].oneShot = false; };
    const auto chokeGroup = [] (KovaltoProcessor& p) { p.pads[0].chokeGroup = 3; p.pads[1].chokeGroup = 3; };

    const Case cases[] = {
        { "a gate pad's note-off releases both its hits", gate,
          { { 0, on (36) }, { ms100, on (36) }, { ms100 + 500, off (36) } }, { 0 }, {}, 0.0f },
        { "a one-shot pad ignores the note-off", {},
          { { 0, on (36) }, { ms100, on (36) }, { ms100 + 500, off (36) } }, {}, { 0 }, 2.0f },
        { "a choke releases every hit of the choked pad", chokeGroup,
          { { 0, on (36) }, { ms100, on (36) }, { ms100 + 500, on (38) } }, { 0 }, { 1 }, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.releaseResources();
        for (int i = 0; i < 2; ++i)
        {
            processor.pads[(size_t) i].oneShot = true;
            processor.pads[(size_t) i].chokeGroup = -1;
        }
        if (c.setUp)
            c.setUp (processor);

        // The default 50 ms release is 60 dB down after about 0.35 s.
        play (ms100 + 500 + (int) (0.4 * rate), c.events);

        for (const int pad : c.silentPads)
        {
            EXPECT_FALSE (processor.pads[(size_t) pad].playing) << "pad " << pad;
            EXPECT_EQ (processor.pads[(size_t) pad].numSoundingVoices(), 0) << "pad " << pad;
        }
        for (const int pad : c.soundingPads)
            EXPECT_TRUE (processor.pads[(size_t) pad].playing) << "pad " << pad;

        EXPECT_NEAR (play (blockSize, {})[10], c.hitsHeard * oneHit, 1.0e-4f);
    }
}

// A pad that plays every layer holding the velocity starts several voices per hit; when the
// voice slots run out, room is made from other hits, never from the layers of the hit itself.
TEST_F (Overlap, AHitOnEveryLayerHoldingItsVelocityNeverCutsItsOwnLayers)
{
    struct Case
    {
        const char* what;
        int layers;
        int hits;    // full-velocity hits 16 frames apart, each heard before the next
        float heard; // the level 1000 frames after the last, once every cut hit has faded
    };

    // The first layer plays at 0.5, every other at 0.01, so a lost first layer shows.
    const auto levelOf = [] (int layer) { return layer == 0 ? 0.5f : 0.01f; };
    const auto sumOfLayers = [&] (int count) {
        float sum = 0.0f;
        for (int l = 0; l < count; ++l)
            sum += levelOf (l);
        return sum;
    };

    const Case cases[] = {
        { "a hit on more layers than the pad has slots: the layers beyond them stay silent",
          DrumPad::voiceSlots + 8, 1, sumOfLayers (DrumPad::voiceSlots) },
        { "a roll has filled every slot with fading hits: the last hit sounds whole", 4, 9, sumOfLayers (4) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto kit = processor.describeKit();
        auto& pad = kit.pads[2];
        pad.midiNote = 40;
        pad.outputBus = 0;
        pad.attack = 0.0f;
        pad.voices = 1;
        pad.layerChoice = 2;
        pad.sample = {};
        for (int l = 0; l < c.layers; ++l)
        {
            const auto file = folder.file ("layer" + juce::String (l) + ".wav");
            fixtures::writeWav (file, fixtures::constant (1, 2 * (int) rate, levelOf (l)), rate, 32);
            pad.sample.layers.push_back ({ 0.0f, 1.0f, { { file } } });
        }
        ASSERT_TRUE (processor.applyKit (kit, KovaltoProcessor::FailedSamples::failTheLoadWhenNoneLoads).applied());
        processor.releaseResources();

        Events events;
        for (int h = 0; h < c.hits; ++h)
            events.push_back ({ 16 * h, on (40) });

        const int at = 16 * (c.hits - 1) + 1000;
        const auto left = play (at + 1, events);
        EXPECT_NEAR (left[(size_t) at], c.heard * centreGain, 1.0e-4f);
    }
}
