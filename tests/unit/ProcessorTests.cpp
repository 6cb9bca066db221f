/*
 * Checks a KovaltoProcessor as a host sees it: the starting kit, program and parameter counts,
 * accepted bus layouts, and the audio it renders from MIDI notes. Most audio tests load generated
 * samples straight into pads, call prepareToPlay, then render blocks through the harness and
 * compare the output with values worked out from the sample. Ramps reveal the read speed, because
 * the level at a frame gives the source position it came from. Pads read through a two-channel
 * buffer must be on bus 0, since the default kit sends its pads to the auxiliary outputs.
 */
#include "engine/DefaultKit.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <limits>

TEST (Processor, StartsWithTheTwelvePadDefaultKit)
{
    KovaltoProcessor processor;
    EXPECT_EQ (processor.getName(), "Kovalto");
    EXPECT_EQ (processor.getNumPads(), 12);

    struct Row
    {
        int note;
        const char* name;
        juce::uint32 colour;
        int bus;
    };

    // Rows are in pad order and the last number is the output bus. Buses are shared: both hats use
    // 3, the three toms use 4.
    const Row rows[] = {
        { 36, "Kick", 0xffff4444, 1 }, { 38, "Snare", 0xffff8844, 2 }, { 42, "CH Hat", 0xffffff44, 3 },
        { 46, "OH Hat", 0xff88ff44, 3 }, { 45, "Low Tom", 0xff44ffaa, 4 }, { 48, "Mid Tom", 0xff44ddff, 4 },
        { 50, "Hi Tom", 0xff4488ff, 4 }, { 49, "Crash", 0xff8844ff, 5 }, { 51, "Ride", 0xffcc44ff, 5 },
        { 39, "Clap", 0xffff44cc, 6 }, { 56, "Cowbell", 0xffff8888, 6 }, { 37, "Rimshot", 0xffaaaaff, 6 },
    };

    // The loop covers all 64 pads, not just the twelve active ones, because the inactive ones
    // become playable as they are when the count is raised.
    for (size_t i = 0; i < KovaltoProcessor::maxPads; ++i)
    {
        SCOPED_TRACE ("pad " + std::to_string (i));
        const auto& pad = processor.pads[i];
        if (i < 12)
        {
            EXPECT_EQ (pad.midiNote.load(), rows[i].note);
            EXPECT_EQ (pad.name, rows[i].name);
            EXPECT_EQ (pad.colour.getARGB(), rows[i].colour);
            EXPECT_EQ (pad.outputBus.load(), rows[i].bus);
        }
        else
        {
            EXPECT_EQ (pad.midiNote.load(), 36);
            EXPECT_EQ (pad.name, "");
            EXPECT_EQ (pad.colour.getARGB(), 0xff00ff88u);
            EXPECT_EQ (pad.outputBus.load(), 0);
        }
        EXPECT_EQ (pad.chokeGroup.load(), -1);
        EXPECT_TRUE (pad.oneShot.load());
        EXPECT_FALSE (pad.hasSample());
    }
}

TEST (Processor, PresentsOneNamedProgram)
{
    KovaltoProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // That makes 644 parameters. The number covers all 64 pads although twelve are active, so it
    // does not depend on the current pad count.
    EXPECT_EQ (processor.getParameters().size(), 4 + 64 * 10); // the master strip and ten settings per pad
}

TEST (Processor, DeclaresSevenStereoOutputsAndTakesOnlyAStereoMainWithStereoOrSilentAuxiliaries)
{
    KovaltoProcessor processor;
    // Seven stereo buses give the 14 channels checked below. A wrong count ends the test here,
    // before the loop asks for a bus that does not exist and dereferences a null pointer.
    ASSERT_EQ (processor.getBusCount (false), 7);
    EXPECT_EQ (processor.getBusCount (true), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 14);

    const char* names[] = { "Main", "Kick", "Snare", "HiHat", "Toms", "Cymbals", "Perc" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (processor.getBus (false, i)->getName(), names[i]);

    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();

    struct Case
    {
        const char* what;
        std::vector<juce::AudioChannelSet> buses;
        bool supported;
    };

    // Each row lists all seven outputs, since JUCE turns down a layout whose bus count differs
    // from the processor's before asking about the channel sets. The main output has to be stereo;
    // each of the others may be stereo or off, independently of its neighbours.
    const Case cases[] = {
        { "all stereo", { stereo, stereo, stereo, stereo, stereo, stereo, stereo }, true },
        { "only the main", { stereo, off, off, off, off, off, off }, true },
        { "a gap", { stereo, stereo, off, stereo, off, stereo, stereo }, true },
        { "main mono", { mono, stereo, stereo, stereo, stereo, stereo, stereo }, false },
        { "main off", { off, stereo, stereo, stereo, stereo, stereo, stereo }, false },
        { "main in 5.1", { juce::AudioChannelSet::create5point1(), off, off, off, off, off, off }, false },
        { "an auxiliary mono", { stereo, stereo, mono, stereo, stereo, stereo, stereo }, false },
        { "an auxiliary in quadraphonic", { stereo, off, off, off, off, off, juce::AudioChannelSet::quadraphonic() }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& set : c.buses)
            layout.outputBuses.add (set);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST (Processor, KeepsNumPadsWithinTheKit)
{
    // The extremes of int are included so that limiting the count cannot rest on arithmetic that
    // overflows.
    const std::pair<int, int> cases[] = {
        { 0, 0 }, { 1, 1 }, { 12, 12 }, { 64, 64 }, { 65, 64 }, { -1, 0 },
        { std::numeric_limits<int>::max(), 64 }, { std::numeric_limits<int>::min(), 0 },
    };

    KovaltoProcessor processor;
    for (const auto& [requested, kept] : cases)
    {
        SCOPED_TRACE (requested);
        processor.setNumPads (requested);
        EXPECT_EQ (processor.getNumPads(), kept);
    }
}

TEST (Processor, APadThatBecomesActiveAfterPreparingPlaysAtTheHostRate)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    auto& late = processor.pads[40];
    // A ramp, so the output shows the read speed.
    harness::loadInto (late, processor.formatManager, folder, "ramp.wav",
                       fixtures::makeBuffer (1, 4096, [] (int i) { return (float) i / 4096.0f; }), 48000.0);
    // Raising the count to 41 also activates pads 12 to 39, which hold note 36. Note 70 belongs to
    // this pad alone.
    late.midiNote = 70;
    // Without an attack the envelope does not bend the start of the ramp, so each output frame can
    // be compared directly.
    late.attack = 0.0f;

    // The order is the point of the test: the host rate is announced while the pad is inactive,
    // and the pad has to know it once it is activated.
    processor.prepareToPlay (48000.0, 256);
    processor.setNumPads (41);

    auto midi = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, 70, (juce::uint8) 127) } });
    // At frame 128 the expected level is 0.7071 * 128 / 4096, about 0.0221. Playing as if the host
    // ran at 44.1 kHz would already have reached source frame 139 there.
    const auto out = harness::renderBlock (processor, 2, 256, midi);

    // File and host both at 48 kHz: one source frame per output frame, through the pad's
    // constant-power pan and the master's balance.
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (out.getSample (0, i), std::sqrt (0.5f) * (float) i / 4096.0f, 2.0e-6f) << "frame " << i;
}

TEST (Processor, MasterTuneTransposesEveryPad)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    harness::loadInto (processor.pads[0], processor.formatManager, folder, "ramp.wav",
                       fixtures::makeBuffer (1, 4096, [] (int i) { return (float) i / 4096.0f; }));
    processor.pads[0].attack = 0.0f;
    // The first pad is on bus 1 in the default kit; moving it to 0 brings it into the two channels
    // rendered here.
    processor.pads[0].outputBus = 0;
    processor.pads[0].pitch = 5.0f;
    processor.masterTune = 7.0f;
    processor.prepareToPlay (44100.0, 256);

    auto midi = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) } });
    const auto out = harness::renderBlock (processor, 2, 256, midi);

    // 5 + 7 semitones: an octave, two source frames per output frame.
    EXPECT_NEAR (out.getSample (0, 100), std::sqrt (0.5f) * 200.0f / 4096.0f, 2.0e-6f);
}

TEST (Processor, ReleasingResourcesSilencesEveryPad)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    // Each sample has 44100 frames, far more than one block of 256, so no pad reaches its end
    // before the resources are released.
    for (int i = 0; i < 12; ++i)
        harness::loadInto (processor.pads[(size_t) i], processor.formatManager, folder, "hit" + juce::String (i) + ".wav",
                           fixtures::constant (1, 44100, 0.5f));
    processor.prepareToPlay (44100.0, 256);

    juce::MidiBuffer midi;
    // The twelve notes all differ and no pad is in a choke group, so each note starts its own pad
    // and stops no other.
    for (const auto& row : defaultKit())
        midi.addEvent (juce::MidiMessage::noteOn (1, row.midiNote, (juce::uint8) 100), 0);
    harness::renderBlock (processor, 14, 256, midi);
    // Without this check the test could pass with pads that had not started at all.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE (processor.pads[(size_t) i].playing);

    processor.releaseResources();
    processor.prepareToPlay (44100.0, 256);
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE (processor.pads[(size_t) i].playing);
    // No notes are sent in this block, so exact zeros on all 14 channels mean that nothing from
    // before the release is left to sound.
    EXPECT_EQ (harness::channelPeaks (harness::renderBlock (processor, 14, 256)), std::vector<float> (14, 0.0f));
}

TEST (Processor, ABlockLongerThanPreparedSoundsLikeThePreparedOnes)
{
    fixtures::TempFolder folder;
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (5);
    const auto noise = fixtures::makeBuffer (2, 8192, [&random] (int) { return random.nextFloat() - 0.5f; });
    const auto file = fixtures::writeWav (folder.file ("noise.wav"), noise, 44100.0, 32);

    // Each call builds its own processor, so the two renderings share the file but no playback or
    // filter state.
    auto render = [&file] (const std::vector<int>& blockSizes) {
        KovaltoProcessor processor;
        processor.pads[0].loadSample (file, processor.formatManager);
        processor.pads[0].outputBus = 0;
        // A filter carries its state from one sample to the next, so losing or restarting it at an
        // inner block boundary would change the output.
        processor.pads[0].filterCutoff = 2500.0f;
        processor.prepareToPlay (44100.0, 256);

        std::vector<float> left;
        bool first = true;
        for (const int size : blockSizes)
        {
            juce::MidiBuffer midi;
            // The note comes once, 10 frames into the first block, which puts it at the same
            // position in both renderings.
            if (first)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 10);
            first = false;
            const auto out = harness::renderBlock (processor, 2, size, midi);
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + size);
        }
        return left;
    };

    // Both lists add up to 3048 frames. 2048 is eight blocks of 256, and 1000 is 256 (written 1000
    // - 744), 256, 256 and 232. The samples must match exactly, without a tolerance.
    EXPECT_EQ (render ({ 2048, 1000 }), render ({ 256, 256, 256, 256, 256, 256, 256, 256, 1000 - 744, 256, 256, 232 }));
}
