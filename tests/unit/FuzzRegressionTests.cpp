// Inputs the fuzzers found (tests/data/fuzz/<kind>/), kept once mended: each must load (with
// frames and a usable rate) or be refused without harm (and without hanging), and play finite.

#include "engine/KovaltoProcessor.h"
#include "formats/HydrogenArchive.h"
#include "formats/HydrogenKitReader.h"
#include "formats/SfzKitReader.h"
#include "support/TarFixtures.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Gathers the inputs that the three tests below loop over. Each test picks its own kind by
    // file extension and skips the rest.
    juce::Array<juce::File> regressionFiles()
    {
        // The fuzzers' working corpus (corpus/) is where they start from, not inputs that failed.
        const auto root = juce::File (KOVALTO_TEST_DATA_DIR).getChildFile ("fuzz");
        const auto corpus = root.getChildFile ("corpus");
        auto files = root.findChildFiles (juce::File::findFiles, true, "*");
        files.removeIf ([&corpus] (const juce::File& file) { return file.isAChildOf (corpus); });
        // The order findChildFiles gives is not fixed, so sorting makes runs on different machines
        // take the files alike.
        files.sort();
        return files;
    }
}

TEST (FuzzRegressions, SampleFilesLoadOrAreRefusedAndPlayFinite)
{
    for (const auto& file : regressionFiles())
    {
        // Whatever is not a kit counts as a sample here, so a file with an unknown extension, or
        // none, is tried too.
        if (file.hasFileExtension ("drumkit;xml;sfz;h2drumkit"))
            continue;

        SCOPED_TRACE (file.getFileName());
        // A new processor per file keeps the pads left by one input from affecting the next.
        KovaltoProcessor processor;
        processor.prepareToPlay (44100.0, 128);
        processor.loadSampleIntoPad (0, file);

        // A null sample means nothing was loaded. The playback below runs either way, since a
        // refusal must leave the processor able to render.
        if (const auto sample = processor.pads[0].getDisplaySample())
        {
            EXPECT_GT (sample->getNumFrames(), 0);
            // Infinity is greater than zero, so the comparison alone would let it through.
            EXPECT_TRUE (std::isfinite (sample->sampleRate) && sample->sampleRate > 0.0) << "rate " << sample->sampleRate;
        }

        juce::AudioBuffer<float> buffer (2, 128);
        for (int block = 0; block < 8; ++block)
        {
            juce::MidiBuffer midi;
            // The note is read from pad 0, so the hit reaches the pad just loaded. The juce::uint8
            // cast picks the overload with velocities 0 to 127; the float one takes 0 to 1.
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, processor.pads[0].midiNote.load(), (juce::uint8) 127), 0);
            processor.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
        }
    }
}

TEST (FuzzRegressions, KitFilesLoadOrAreRefusedWithFiniteSettings)
{
    for (const auto& file : regressionFiles())
    {
        if (! file.hasFileExtension ("drumkit"))
            continue;

        SCOPED_TRACE (file.getFileName());
        KovaltoProcessor processor;
        // The result is left unread because loading and refusing are both allowed; the settings
        // must be finite after either.
        processor.loadKit (file);
        EXPECT_GE (processor.getNumPads(), 0);
        EXPECT_LE (processor.getNumPads(), KovaltoProcessor::maxPads);
        for (const auto& pad : processor.pads)
            EXPECT_TRUE (std::isfinite (pad.volume.load()) && std::isfinite (pad.pitch.load()) && std::isfinite (pad.pan.load()));
    }
}

TEST (FuzzRegressions, ForeignKitsReadOrAreRefusedWithSettingsInRange)
{
    for (const auto& file : regressionFiles())
    {
        KitReadResult result;
        if (file.hasFileExtension ("xml"))
            result = HydrogenKitReader::read (file);
        else if (file.hasFileExtension ("sfz"))
            result = SfzKitReader::read (file);
        else if (file.hasFileExtension ("h2drumkit"))
        {
            fixtures::TempFolder kits;
            result = HydrogenArchive::read (file, kits.path());
            const auto unpacked = fixtures::listTree (kits.path());
            for (const auto& path : unpacked)
                EXPECT_FALSE (juce::File (kits.path().getFullPathName() + "/" + path).isSymbolicLink()) << path;
        }
        else
            continue;

        SCOPED_TRACE (file.getFileName());
        // A refusal has to say why: failing with an empty error is itself a failure.
        EXPECT_TRUE (result.succeeded() || result.error.isNotEmpty());
        for (const auto& pad : result.kit.pads)
        {
            // Clamping a copy changes nothing when the settings are already in range, so any
            // difference from the original shows that the reader let one through.
            auto held = pad;
            held.holdToRanges();
            EXPECT_EQ (held, pad) << "a setting out of its range";
        }
    }
}
