/*
 * Renders a full kit through the processor block by block and demands that no single processBlock
 * call touches the heap, then checks the heap counter against known calls. Setup, MIDI building
 * and knob changes all happen outside the counted region, so a failure points at the render
 * itself. Everything runs on the test's own thread, which matters because the counter sees just
 * the thread it lives on. Both tests skip themselves where the counter can't be used.
 */
#include "AllocationCounter.h"
#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 44100.0;
    constexpr int maxBlock = 512;

    void switchAllEffectsOn (DrumPad& pad)
    {
        pad.distortionEnabled = true;
        pad.distortionDrive = 0.6f;
        pad.distortionMix = 0.7f;
        pad.eqEnabled = true;
        pad.eqLowGain = 4.0f;
        pad.eqMidGain = -3.0f;
        pad.eqHighGain = 6.0f;
        pad.compressorEnabled = true;
        pad.compressorThreshold = -24.0f;
        pad.compressorRatio = 6.0f;
        pad.reverbEnabled = true;
        pad.reverbSize = 0.7f;
        pad.reverbDecay = 0.4f;
    }

    // Knob moves between blocks: each redesigns the EQ and resets the compressor and reverb.
    void moveKnobs (DrumPad& pad, int block)
    {
        // Steps through 0, 1/7 up to 6/7 and then starts over, so block 10 gives 3/7 and a low
        // gain of about -1.7. The value differs from one block to the next, which keeps the
        // settings changing throughout the run.
        const float wobble = (float) (block % 7) / 7.0f;
        pad.eqLowGain = -12.0f + 24.0f * wobble;
        pad.eqHighGain = 12.0f - 24.0f * wobble;
        pad.compressorThreshold = -60.0f * wobble;
        pad.compressorRatio = 1.0f + 19.0f * wobble;
        pad.reverbSize = wobble;
        pad.reverbDecay = 1.0f - wobble;
        pad.distortionDrive = wobble;
        pad.filterCutoff = 200.0f + 15000.0f * wobble;
    }
}

TEST (AudioThreadAllocations, NoneWithAllFourEffectsOnEveryPad)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";

    fixtures::TempFolder folder;
    // The click has fewer frames than the largest block, while the 20000-frame sine spans many
    // blocks, so both a hit ending inside a block and one carried across blocks occur.
    const auto shortHit = fixtures::writeWav (folder.file ("short.wav"), fixtures::click (2, 300));
    const auto longHit = fixtures::writeWav (folder.file ("long.wav"),
                                             fixtures::makeBuffer (1, 20000, [] (int i) { return std::sin (0.01f * (float) i); }));

    KovaltoProcessor processor;
    processor.setNumPads (KovaltoProcessor::maxPads);
    processor.prepareToPlay (rate, maxBlock);

    for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
    {
        auto& pad = processor.pads[(size_t) i];
        processor.loadSampleIntoPad (i, i % 2 == 0 ? shortHit : longHit);
        pad.midiNote = 30 + i;
        pad.outputBus = i % KovaltoProcessor::numOutputBuses;
        // Pads 0, 3, 6 and so on are not one-shot; the note-offs sent below step by three to reach
        // these same pads.
        pad.oneShot = i % 3 != 0;
        pad.chokeGroup = i % 5 == 0 ? 1 : -1;
        switchAllEffectsOn (pad);
    }

    // No size may exceed maxBlock, the size the processor was prepared for.
    const int blockSizes[] = { 512, 64, 1, 300, 512, 17, 256 };
    int worstAllocations = 0, worstFrees = 0;

    // Hits, releases, chokes, knob moves, tails ringing out, short and odd blocks, a mono host
    // buffer: every block counted from the very first after prepareToPlay.
    for (int block = 0; block < 400; ++block)
    {
        const int numSamples = blockSizes[block % 7];
        juce::AudioBuffer<float> buffer (block % 50 == 13 ? 1 : 2 * KovaltoProcessor::numOutputBuses, numSamples);
        juce::MidiBuffer midi;

        // The modulo keeps each hit inside the block: block 100 has one sample, so its hits all
        // land at offset 0.
        if (block % 20 == 0)
            for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + i, (juce::uint8) (20 + i)), (i * 7) % numSamples);
        if (block % 20 == 5)
            for (int i = 0; i < KovaltoProcessor::maxPads; i += 3)
                midi.addEvent (juce::MidiMessage::noteOff (1, 30 + i), 0);

        for (auto& pad : processor.pads)
            moveKnobs (pad, block);
        processor.masterTune = (float) (block % 25) - 12.0f;
        processor.masterPan = (float) (block % 3) - 1.0f;
        processor.limiterEnabled = block % 2 == 0;

        // The buffer and the MIDI events are built beforehand because they allocate themselves.
        const auto calls = countHeapCalls ([&] { processor.processBlock (buffer, midi); });
        worstAllocations = std::max (worstAllocations, calls.allocations);
        worstFrees = std::max (worstFrees, calls.frees);

        // Checked after the counter is gone, and fatal, so the message names the first block that
        // failed.
        ASSERT_EQ (worstAllocations, 0) << "block " << block;
        ASSERT_EQ (worstFrees, 0) << "block " << block;
    }
}

TEST (AudioThreadAllocations, CounterSeesWhatItShould)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";

    // The counter is only worth something if it notices the allocations that matter here:
    // operator new and JUCE's HeapBlock (plain malloc), which the filters and the reverb use.
    int allocationsByNew = 0, freesByDelete = 0, allocationsByHeapBlock = 0, freesByHeapBlock = 0;
    {
        const AllocationCounter counter;
        auto* object = new int (3);
        asm volatile ("" : : "g"(object) : "memory"); // keep the pair from being optimised away
        delete object;
        allocationsByNew = counter.allocations();
        freesByDelete = counter.frees();
    }
    {
        const AllocationCounter counter;
        juce::HeapBlock<float> block (16);
        asm volatile ("" : : "g"(block.get()) : "memory");
        // Freed by hand before the counts are read; left to the destructor, the free would come
        // too late to be seen.
        block.free();
        allocationsByHeapBlock = counter.allocations();
        freesByHeapBlock = counter.frees();
    }
    // Exactly one, so counting a call twice fails as surely as missing it.
    EXPECT_EQ (allocationsByNew, 1);
    EXPECT_EQ (freesByDelete, 1);
    EXPECT_EQ (allocationsByHeapBlock, 1);
    EXPECT_EQ (freesByHeapBlock, 1);
}
