#include "support/EngineHarness.h"

#include <gtest/gtest.h>

namespace
{
    // The Kick pad holding a click (one frame at 1.0, then silence) with attack 0, routed to the
    // main pair, so every note-on shows as one non-zero frame exactly where it sounds.
    struct ClickKit
    {
        fixtures::TempFolder folder;
        KovaltoProcessor processor;

        explicit ClickKit (int maxBlockSize)
        {
            harness::loadInto (processor.pads[0], processor.formatManager, folder, "click.wav", fixtures::click (1, 64));
            processor.pads[0].attack = 0.0f;
            processor.pads[0].outputBus = 0;
            processor.prepareToPlay (44100.0, maxBlockSize);
        }

        // Renders blocks of the given sizes in a row, delivering note-ons at absolute frames.
        std::vector<float> play (const std::vector<int>& blockSizes, const std::vector<int>& noteFrames)
        {
            std::vector<float> left;
            int blockStart = 0;
            for (const int size : blockSizes)
            {
                juce::MidiBuffer midi;
                for (const int frame : noteFrames)
                    if (frame >= blockStart && frame < blockStart + size)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), frame - blockStart);

                const auto out = harness::renderBlock (processor, 2, size, midi);
                for (int i = 0; i < size; ++i)
                    left.push_back (out.getSample (0, i));
                blockStart += size;
            }
            return left;
        }
    };

    std::vector<int> soundingFrames (const std::vector<float>& left)
    {
        std::vector<int> frames;
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0.0f)
                frames.push_back ((int) i);
        return frames;
    }
}

TEST (Timing, ANoteSoundsAtItsOwnFrameWhateverTheBlockSize)
{
    for (const int blockSize : { 1, 64, 512, 4096 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        const int blocks = std::max (4, 8192 / blockSize);

        // The first frame of a block, one inside, the last one, and the first of a later block.
        std::vector<int> notes { 0, blockSize / 3 + blockSize, 3 * blockSize - 1, 3 * blockSize };
        std::sort (notes.begin(), notes.end());
        notes.erase (std::unique (notes.begin(), notes.end()), notes.end());

        ClickKit kit (blockSize);
        EXPECT_EQ (soundingFrames (kit.play (std::vector<int> ((size_t) blocks, blockSize), notes)), notes);
    }
}

TEST (Timing, ANoteSoundsAtItsOwnFrameWhenBlockSizesVary)
{
    const std::vector<int> sizes { 1, 7, 512, 64, 3, 4096, 100, 2, 511, 1000 };
    const std::vector<int> notes { 0, 1, 5, 8, 300, 519, 583, 584, 587, 2000, 4682, 4683, 4783, 4785, 5100, 6000 };

    ClickKit kit (4096);
    EXPECT_EQ (soundingFrames (kit.play (sizes, notes)), notes);
}

TEST (Timing, NotesInOneBlockStartAndReleaseAtTheirOwnFrames)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    auto& pad = processor.pads[0];
    harness::loadInto (pad, processor.formatManager, folder, "long.wav", fixtures::constant (1, 44100, 0.5f));
    pad.attack = 0.0f;
    pad.oneShot = false;
    pad.release = 0.001f;
    pad.outputBus = 0;
    processor.prepareToPlay (44100.0, 4096);

    auto midi = harness::midi ({ { 1000, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) },
                                 { 3000, juce::MidiMessage::noteOff (1, 36) } });
    const auto out = harness::renderBlock (processor, 2, 4096, midi);

    EXPECT_EQ (harness::firstSoundingFrame (out, 0), 1000);
    const float fullLevel = 0.5f * std::sqrt (0.5f); // through the pad's centre pan; the master's balance passes it
    EXPECT_NEAR (out.getSample (0, 2999), fullLevel, 1.0e-6f); // full level up to the note-off
    EXPECT_LT (out.getSample (0, 3000), fullLevel);              // released from its frame on
    EXPECT_LT (out.getSample (0, 3100), fullLevel * 0.2f);
    EXPECT_EQ (out.getSample (0, 4095), 0.0f);               // a 1 ms release is long over
}
