/*
 * Plays constant or ramp samples through a KovaltoProcessor and compares the output block and the
 * level meters with gains worked out by hand. Rig prepares the processor, setUpPad writes a WAV
 * and loads it into a pad, and play renders one block with the given notes at its first frame. Pad
 * and master settings are changed before play, so they hold for the whole block. Table cases each
 * build a new Rig, so no voice or level carries over from one to the next.
 */
#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;
    constexpr float padPanGain = 0.70710677f; // a pad at pan 0 gives cos(pi/4) to each side

    // A processor with one-shot pads whose envelopes open at once, so every output frame is the
    // sample times the pad, pan and master gains.
    struct Rig
    {
        // Members are destroyed in reverse order, so the folder outlives the processor that loaded
        // files from it.
        fixtures::TempFolder folder;
        KovaltoProcessor processor;

        Rig()
        {
            processor.multiOut = true; // pads on the auxiliary buses play there, past the master
            processor.prepareToPlay (rate, blockSize);
            for (auto& pad : processor.pads)
                pad.midiNote = 127; // out of the way of the notes the tests play
        }

        // The returned reference points into processor.pads, so it is valid only as long as the
        // Rig. The check inside is an EXPECT because ASSERT macros need a function that returns
        // void.
        DrumPad& setUpPad (int index, const juce::AudioBuffer<float>& audio, int midiNote, int bus)
        {
            const auto file = fixtures::writeWav (folder.file ("pad" + juce::String (index) + ".wav"), audio, rate, 32);
            processor.loadSampleIntoPad (index, file);
            auto& pad = processor.pads[(size_t) index];
            EXPECT_TRUE (pad.hasSample());
            pad.midiNote = midiNote;
            pad.outputBus = bus;
            pad.attack = 0.0f;
            return pad;
        }

        juce::AudioBuffer<float> play (int numChannels, std::initializer_list<int> notes)
        {
            // JUCE leaves a new buffer's contents undefined, so the zeros expected on unused
            // channels must come from processBlock.
            juce::AudioBuffer<float> buffer (numChannels, blockSize);
            juce::MidiBuffer midi;
            for (int note : notes)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
            processor.processBlock (buffer, midi);
            return buffer;
        }

        juce::AudioBuffer<float> silentBlock (int numChannels)
        {
            return play (numChannels, {});
        }
    };

    // ASSERT_NEAR leaves this function at the first bad frame, giving one message instead of up to
    // 256; the calling test goes on.
    void expectChannelIs (const juce::AudioBuffer<float>& buffer, int channel, float expected)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR (buffer.getSample (channel, i), expected, 1.0e-6f) << "channel " << channel << " frame " << i;
    }
}

//==============================================================================
TEST (MasterSection, ScalesPansClipsAndMetersTheMainPairAndScalesTheAuxiliaryPairs)
{
    struct Case
    {
        const char* what;
        int panLaw; // 0 constant power (states saved before balance), 1 balance (a new instance's)
        float volume, pan;
        bool limiter;
        float padVolume;
        int channels, bus;
        float mainLeft, mainRight;   // expected output; also the expected levels
        float auxLeft, auxRight;     // expected on channels 2 and 3 (bus 1)
    };

    const float pad1 = 0.5f * padPanGain;        // a 0.5 sample through a pad at volume 1
    const float pad4 = 4.0f * pad1;              // ... at volume 4: 1.414, above full scale

    // Expected values are the pad level times the master's gains. Centred constant power gives
    // 0.3536 * 0.7071 = 0.25 on each side; balance -0.5 leaves 0.3536 on the left and 0.1768 on
    // the right. At pad volume 4 and master volume 2, centred balance gives 1.414 * 2 = 2.83,
    // which the clip brings down to 1.0.
    const Case cases[] = {
        { "balance, centred: the pads' sum at unity", 1, 1.0f, 0.0f, true, 1.0f, 2, 0, pad1, pad1, 0, 0 },
        { "balance -0.5: left at the volume, right at half", 1, 1.0f, -0.5f, true, 1.0f, 2, 0, pad1, pad1 * 0.5f, 0, 0 },
        { "balance +1: left silent, right at the volume", 1, 0.5f, 1.0f, true, 1.0f, 2, 0, 0.0f, pad1 * 0.5f, 0, 0 },
        { "constant power, centred: 3 dB below the pads' sum", 0, 1.0f, 0.0f, true, 1.0f, 2, 0, pad1 * 0.70710677f, pad1 * 0.70710677f, 0, 0 },
        { "constant power -1: right silent, left at the volume", 0, 1.0f, -1.0f, true, 1.0f, 2, 0, pad1, 0.0f, 0, 0 },
        { "constant power +1: left about -4.4e-8, right at the volume", 0, 0.5f, 1.0f, true, 1.0f, 2, 0, pad1 * 0.5f * -4.371139e-8f, pad1 * 0.5f, 0, 0 },
        { "volume 0: silence", 1, 0.0f, 0.0f, true, 1.0f, 2, 0, 0.0f, 0.0f, 0, 0 },
        { "volume 2 with the clip", 1, 2.0f, 0.0f, true, 4.0f, 2, 0, 1.0f, 1.0f, 0, 0 },
        { "volume 2 without the clip", 1, 2.0f, 0.0f, false, 4.0f, 2, 0, pad4 * 2.0f, pad4 * 2.0f, 0, 0 },
        { "constant power, volume 2 without the clip", 0, 2.0f, 0.0f, false, 4.0f, 2, 0, 2.0f, 2.0f, 0, 0 },
        { "volume 2, clip on, nothing to clip", 1, 2.0f, 0.0f, true, 1.0f, 2, 0, pad1 * 2.0f, pad1 * 2.0f, 0, 0 },
        { "mono: volume alone, no pan law", 1, 0.5f, -1.0f, true, 1.0f, 1, 0, pad1 * 0.5f, 0.0f, 0, 0 },
        { "mono with the clip", 0, 2.0f, 0.0f, true, 4.0f, 1, 0, 1.0f, 0.0f, 0, 0 },
        { "all seven pairs, pad on the main pair", 1, 1.0f, 0.0f, true, 1.0f, 14, 0, pad1, pad1, 0, 0 },
        { "pad on aux 1: the volume, untouched by pan and clip, unmetered", 1, 2.0f, 0.5f, true, 4.0f, 14, 1, 0.0f, 0.0f, 2.0f * pad4, 2.0f * pad4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        // 4096 frames outlast the 256-frame block, so one expected value holds for every frame.
        auto& pad = rig.setUpPad (0, fixtures::constant (1, 4096, 0.5f), 60, c.bus);
        pad.volume = c.padVolume;
        rig.processor.masterVolume = c.volume;
        rig.processor.masterPan = c.pan;
        rig.processor.masterPanLaw = c.panLaw;
        rig.processor.limiterEnabled = c.limiter;

        const auto out = rig.play (c.channels, { 60 });

        expectChannelIs (out, 0, c.mainLeft);
        if (c.channels >= 2)
            expectChannelIs (out, 1, c.mainRight);
        if (c.channels >= 4)
        {
            expectChannelIs (out, 2, c.auxLeft);
            expectChannelIs (out, 3, c.auxRight);
            for (int ch = 4; ch < c.channels; ++ch)
                expectChannelIs (out, ch, 0.0f);
        }

        // Levels are absolute values taken after volume, pan and clip: 1.0 in the clipped cases,
        // not 2.83. With the pad on bus 1 both must be 0, though channels 2 and 3 carry 2.83.
        EXPECT_NEAR (rig.processor.levelLeft.load(), std::abs (c.mainLeft), 1.0e-6f);
        EXPECT_NEAR (rig.processor.levelRight.load(), c.channels >= 2 ? std::abs (c.mainRight) : 0.0f, 1.0e-6f);
    }
}

TEST (MasterSection, LevelsAreZeroWhileNothingSounds)
{
    Rig rig;
    rig.setUpPad (0, fixtures::constant (2, 100, 0.5f), 60, 0); // ends inside the first block

    for (int block = 0; block < 3; ++block)
    {
        rig.silentBlock (2);
        EXPECT_EQ (rig.processor.levelLeft.load(), 0.0f);
        EXPECT_EQ (rig.processor.levelRight.load(), 0.0f);
    }

    rig.play (2, { 60 });
    EXPECT_GT (rig.processor.levelLeft.load(), 0.1f);

    // The 100-frame sample ended in the previous block, so the levels must be exactly zero at
    // once; a meter that falls back gradually would fail here.
    for (int block = 0; block < 3; ++block)
    {
        const auto out = rig.silentBlock (2);
        EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);
        EXPECT_EQ (rig.processor.levelLeft.load(), 0.0f);
        EXPECT_EQ (rig.processor.levelRight.load(), 0.0f);
    }
}

//==============================================================================
TEST (MasterTune, TransposesEveryPadOnTopOfItsOwnPitch)
{
    struct Case
    {
        // readRate is 2 to the power (padPitch + masterTune) / 12: 5 + 7 semitones give 2.0, while
        // -12 + 12 cancel to 1.0.
        float padPitch, masterTune, readRate;
    };

    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f },
        { 0.0f, 12.0f, 2.0f },
        { 0.0f, -12.0f, 0.5f },
        { -12.0f, 12.0f, 1.0f },
        { 5.0f, 7.0f, 2.0f },
    };

    // A ramp shows the read position directly: frame i reads value (rate * i) / frames.
    constexpr int frames = 2048;
    // Even at rate 2.0 the last output frame reads position 510, well inside the 2048 frames, so
    // the ramp's end is not reached.
    const auto ramp = fixtures::makeBuffer (1, frames, [] (int i) { return (float) i / (float) frames; });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pitch " << c.padPitch << " tune " << c.masterTune);
        Rig rig;
        rig.setUpPad (0, ramp, 60, 0).pitch = c.padPitch;
        // Bus 2 is the pair on channels 4 and 5, hence the check on channel 4 below. Separate
        // buses keep the two ramps from adding up.
        rig.setUpPad (1, ramp, 61, 2).pitch = c.padPitch; // an auxiliary pair, past the master
        rig.processor.masterTune = c.masterTune;

        const auto out = rig.play (14, { 60, 61 });

        // Transposed, the band-limited read rings a little where the ramp starts from silence:
        // still within a fifth of a frame's step.
        const float tolerance = c.readRate == 1.0f ? 1.0e-5f : 1.0e-4f;
        for (int i = 0; i < blockSize; ++i)
        {
            // At rate 2.0, frame 100 reads position 200: 200 / 2048 = 0.0977, and 0.0691 after the
            // pan gain. No master gain appears, as volume and pan keep their defaults.
            const float position = c.readRate * (float) i / (float) frames;
            ASSERT_NEAR (out.getSample (0, i), position * padPanGain, tolerance) << "main, frame " << i;
            ASSERT_NEAR (out.getSample (4, i), position * padPanGain, tolerance) << "aux, frame " << i;
        }
    }
}
