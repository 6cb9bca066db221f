/*
 * Runs the built renderer as a separate process and judges it by its exit status, the lines it
 * prints and the WAV files it leaves. Each test writes its inputs into a temporary folder of its
 * own, so the tests share no state. Where timing or identity matters the kit is made of one-frame
 * clicks, whose onsets can be compared with exact frame numbers; other tests use the factory kit
 * or a folder of samples. Results are read back from disk, and checks for a minimum level keep a
 * silent render from passing as a correct one.
 */
#include "RenderFixtures.h"

#include "demogroove/DemoGroove.h"
#include "engine/DefaultKit.h"
#include "engine/KovaltoProcessor.h"
#include "factorykit/FactoryKit.h"
#include "render/RenderCommand.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace renderfixtures;

namespace
{
    // A kit file whose twelve default pads all play a one-frame click with no attack ramp.
    juce::File writeClickKit (const juce::File& folder, double sampleRate)
    {
        // The kit refers to this file by its absolute path, so the folder has to exist for as long
        // as the kit is rendered. Both file names are fixed, so a second call for the same folder
        // would overwrite the first kit.
        const auto click = fixtures::writeWav (folder.getChildFile ("click.wav"), fixtures::click (1, 16), sampleRate, 32);
        juce::XmlElement kit ("KovaltoKit");
        kit.setAttribute ("version", "1.0");
        kit.setAttribute ("numPads", 12);

        for (int i = 0; i < 12; ++i)
        {
            // Children are appended, so the child at position i is the pad with index i. The
            // warnings test relies on this when it edits a pad by position. The renderer's
            // messages count from 1, so index 1 is reported as pad 2.
            auto* pad = kit.createNewChildElement ("Pad");
            pad->setAttribute ("index", i);
            pad->setAttribute ("attack", 0.0);
            pad->setAttribute ("samplePath", click.getFullPathName());
        }

        const auto file = folder.getChildFile ("click.drumkit");
        kit.writeTo (file);
        return file;
    }

    // False when either file cannot be read, so two missing files do not count as equal. Callers
    // that allow a file to be absent have to compare existence first.
    bool sameBytes (const juce::File& a, const juce::File& b)
    {
        juce::MemoryBlock x, y;
        return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
    }
}

TEST (RenderProgram, TwoRunsWriteBitIdenticalFiles)
{
    fixtures::TempFolder folder;
    // The click is written at 44.1 kHz and rendered at 48 kHz, so the sample rate conversion has
    // to be repeatable too.
    const auto kit = writeClickKit (folder.path(), 44100.0);
    const auto midi = writeMidi (folder.file ("groove.mid"), DemoGroove::build (2));

    // The mixes at each bit depth, and the stems once.
    for (const auto* bits : { "16", "24", "32" })
    {
        // Stems are asked for at a single depth, which keeps the number of renders down.
        const bool stems = juce::String (bits) == "32";
        const auto first = folder.file (juce::String ("first-") + bits + ".wav");
        const auto second = folder.file (juce::String ("second-") + bits + ".wav");

        for (const auto& out : { first, second })
        {
            juce::StringArray arguments { "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--kit",
                                          kit.getFullPathName(), "--rate", "48000", "--bit-depth", bits };
            if (stems)
                arguments.add ("--stems");

            const auto run = runRenderer (arguments);
            ASSERT_EQ (run.exitCode, 0) << run.output;
        }

        EXPECT_TRUE (sameBytes (first, second)) << bits << "-bit";

        if (! stems)
        {
            const auto mix = readWav (first);
            // Two silent files would also be identical, so the mix must hold something audible.
            EXPECT_GT (mix.getMagnitude (0, mix.getNumSamples()), 0.1f);
            continue;
        }

        // Makes sure that at least one stem was written; without it the loop below would pass if
        // both runs wrote none.
        EXPECT_TRUE (RenderCommand::stemFile (first, "Kick").existsAsFile());

        // Starts at the second bus name. A bus may have no stem, but then it must be absent from
        // both runs.
        for (size_t bus = 1; bus < outputBusNames().size(); ++bus)
        {
            const auto a = RenderCommand::stemFile (first, outputBusNames()[bus]);
            const auto b = RenderCommand::stemFile (second, outputBusNames()[bus]);
            EXPECT_EQ (a.existsAsFile(), b.existsAsFile()) << outputBusNames()[bus];
            if (a.existsAsFile())
            {
                EXPECT_TRUE (sameBytes (a, b)) << outputBusNames()[bus];
            }
        }
    }
}

TEST (RenderProgram, StemsGoIntoAFolderNamedAfterTheOutputAndTheMixHoldsEveryPad)
{
    fixtures::TempFolder folder;
    // Written at the rate of the render, so no conversion spreads the click and each note stays a
    // single non-zero frame.
    const auto kit = writeClickKit (folder.path(), 48000.0);
    // 120 BPM at 48 kHz: the kicks at frames 0 and 48000, the snare at 24000.
    const auto midi = writeMidi (folder.file ("kick-snare.mid"), makeMidi ({ { 1, 0, 36 }, { 1, 480, 38 }, { 1, 960, 36 } }, { { 0, 120.0 } }));
    const auto out = folder.file ("take.wav");

    // A stem of an earlier run, of a bus this kit does not use, must not survive.
    const auto stems = folder.file ("take-stems");
    ASSERT_TRUE (stems.createDirectory());
    // Planted so that the run finds a stem folder already in place. The exact list of names below
    // fails if this file is merely left beside the new stems.
    ASSERT_TRUE (stems.getChildFile ("Main.wav").replaceWithText ("an older stem"));

    const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--kit",
                                    kit.getFullPathName(), "--stems", "--bit-depth", "32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("+ 6 stems in " + stems.getFullPathName())) << run.output;

    // At 120 BPM and 480 ticks per quarter, tick 480 is 0.5 s, or frame 24000 at 48 kHz, and tick
    // 960 is frame 48000.
    EXPECT_EQ (onsets (readWav (out), 0), (std::vector<juce::int64> { 0, 24000, 48000 }));

    // Every pad of the kit sits on an auxiliary bus: one stem for each of them, none for main.
    juce::StringArray written;
    // Folders are listed as well as files, so a leftover of either kind would show up in the
    // comparison.
    for (const auto& file : stems.findChildFiles (juce::File::findFilesAndDirectories, false))
        written.add (file.getFileName());
    written.sort (false);
    EXPECT_EQ (written, juce::StringArray ({ "Cymbals.wav", "HiHat.wav", "Kick.wav", "Perc.wav", "Snare.wav", "Toms.wav" }));
    // The folder of unfinished stems must be gone once the run has succeeded.
    EXPECT_FALSE (folder.file ("take-stems.partial").exists());

    const auto kick = readWav (RenderCommand::stemFile (out, "Kick"));
    const auto snare = readWav (RenderCommand::stemFile (out, "Snare"));
    EXPECT_EQ (onsets (kick, 0), (std::vector<juce::int64> { 0, 48000 }));
    EXPECT_EQ (onsets (kick, 1), (std::vector<juce::int64> { 0, 48000 }));
    EXPECT_EQ (onsets (snare, 0), (std::vector<juce::int64> { 24000 }));
    // The kit has pads on this bus but the MIDI file plays none of them, so the stem exists and is
    // exactly zero. Using the kick's length here relies on the stems being equally long.
    EXPECT_EQ (readWav (RenderCommand::stemFile (out, "Toms")).getMagnitude (0, kick.getNumSamples()), 0.0f);
}

TEST (RenderProgram, TheFactoryKitsStemsAddUpToItsMix)
{
    fixtures::TempFolder folder;
    const auto midi = writeMidi (folder.file ("demo.mid"), DemoGroove::build (2));
    const auto out = folder.file ("demo.wav");

    // No kit is named, so the factory kit plays. At 32 bits the files avoid the coarser rounding
    // of the integer depths, which would add up over six stems and blur the comparison.
    const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--stems", "--bit-depth", "32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto mix = readWav (out);
    ASSERT_EQ (mix.getNumChannels(), 2);
    EXPECT_GT (mix.getMagnitude (0, 0, mix.getNumSamples()), 0.2f) << "the mix is silent";

    juce::AudioBuffer<float> sum (2, mix.getNumSamples());
    sum.clear();
    int numStems = 0;
    for (const auto* bus : outputBusNames())
    {
        const auto file = RenderCommand::stemFile (out, bus);
        if (! file.existsAsFile())
            continue;

        const auto stem = readWav (file);
        // Fatal, because addFrom below needs the stem to fit into the sum, which has the length of
        // the mix.
        ASSERT_EQ (stem.getNumSamples(), mix.getNumSamples()) << bus;
        for (int c = 0; c < 2; ++c)
            sum.addFrom (c, 0, stem, c, 0, stem.getNumSamples());
        ++numStems;
    }
    // Without this count, a missing stem that happened to be silent would go unnoticed.
    EXPECT_EQ (numStems, 6);

    // Frames where the mix reaches full scale are left out, so the sum is compared only where the
    // mix stays below it. The small tolerance allows for the rounding of float additions made in a
    // different order.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < mix.getNumSamples(); ++i)
            if (std::abs (mix.getSample (c, i)) < 1.0f)
            {
                ASSERT_NEAR (sum.getSample (c, i), mix.getSample (c, i), 1.0e-5f) << "channel " << c << " frame " << i;
            }
}

// Each faulty input is rendered twice: without --strict it must warn and still write the file, and
// with --strict the same warnings must make it fail and write nothing.
TEST (RenderProgram, WarnsOfMissingSamplesAndUnplayedNotesAndFailsOnThemWhenStrict)
{
    fixtures::TempFolder folder;
    const auto kit = writeClickKit (folder.path(), 48000.0);
    // The folder "gone" is not created, so paths inside it cannot be loaded.
    const auto gone = folder.file ("gone/Snare.wav");
    const auto brokenKit = folder.file ("broken.drumkit");
    {
        auto xml = juce::parseXML (kit);
        ASSERT_NE (xml, nullptr);
        xml->getChildElement (1)->setAttribute ("samplePath", gone.getFullPathName());
        ASSERT_TRUE (xml->writeTo (brokenKit));
    }

    // Pad 3 with a velocity layer of two round-robin samples, one of them gone.
    const auto goneHat = folder.file ("gone/Hat_2.wav");
    const auto layeredKit = folder.file ("layered.drumkit");
    {
        auto xml = juce::parseXML (kit);
        ASSERT_NE (xml, nullptr);
        auto* pad = xml->getChildElement (2);
        // Copied as a string before the attribute is removed, since the layer's first sample uses
        // the same path. The pad then has its layer as the one source of samples.
        const auto click = pad->getStringAttribute ("samplePath");
        pad->removeAttribute ("samplePath");
        auto* layer = pad->createNewChildElement ("Layer");
        layer->createNewChildElement ("Sample")->setAttribute ("path", click);
        layer->createNewChildElement ("Sample")->setAttribute ("path", goneHat.getFullPathName());
        ASSERT_TRUE (xml->writeTo (layeredKit));
    }

    // Pad 2 described a second time, as a hand-edited kit may be.
    const auto twiceKit = folder.file ("twice.drumkit");
    {
        auto xml = juce::parseXML (kit);
        ASSERT_NE (xml, nullptr);
        // A deep copy of pad 2 that keeps its index; only the name differs. After release the
        // document owns the element and deletes it.
        auto second = std::make_unique<juce::XmlElement> (*xml->getChildElement (1));
        second->setAttribute ("name", "Second");
        xml->addChildElement (second.release());
        ASSERT_TRUE (xml->writeTo (twiceKit));
    }

    // Note 47 comes three times and note 100 once, matching the counts in the expected warnings
    // and covering both the plural and the singular wording. The kick at tick 0 does reach a pad,
    // so it must not be reported.
    const auto grooveWithStrayNote = writeMidi (folder.file ("stray.mid"),
        makeMidi ({ { 1, 0, 36 }, { 1, 240, 47 }, { 1, 480, 47 }, { 1, 720, 47 }, { 1, 960, 100 } }, { { 0, 120.0 } }));
    const auto clean = writeMidi (folder.file ("clean.mid"), makeMidi ({ { 1, 0, 36 }, { 1, 240, 38 } }, { { 0, 120.0 } }));

    struct Case
    {
        const char* what;
        juce::File kit, midi;
        juce::StringArray warnings; // each on a line of its own
    };

    // The last case has no warnings and shows that --strict by itself does not make a sound render
    // fail.
    const Case cases[] = {
        { "a missing sample", brokenKit, clean, { "warning: pad 2 (Snare): sample could not be loaded: " + gone.getFullPathName() } },
        { "a missing sample of a layer", layeredKit, clean,
          { "warning: pad 3 (CH Hat): sample could not be loaded: " + goneHat.getFullPathName() } },
        { "notes no pad plays", kit, grooveWithStrayNote,
          { "warning: note 47 reached no pad (3 times)", "warning: note 100 reached no pad (1 time)" } },
        { "a pad described twice", twiceKit, clean, { "warning: Pad 2 (index 1) is described twice; the first description is used" } },
        { "nothing wrong", kit, clean, {} },
    };

    for (const auto& c : cases)
    {
        for (const bool strict : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (strict ? ", strict" : ""));
            const auto out = folder.file ("out.wav");
            // Both passes of every case use this path, so an earlier file has to go before its
            // existence can say anything about this run.
            out.deleteFile();

            juce::StringArray arguments { "--midi", c.midi.getFullPathName(), "--out", out.getFullPathName(), "--kit",
                                          c.kit.getFullPathName(), "--tail", "0.1" };
            if (strict)
                arguments.add ("--strict");

            const auto run = runRenderer (arguments);
            // Trailing line breaks are trimmed so that the last entry is the last line printed and
            // not an empty one.
            const auto lines = juce::StringArray::fromLines (run.output.trimEnd());

            for (const auto& warning : c.warnings)
                EXPECT_TRUE (lines.contains ("kovalto-render: " + warning)) << run.output;
            // Works in both directions: a case that expects no warnings also fails if the word
            // appears anywhere in the output.
            EXPECT_EQ (run.output.contains ("warning"), ! c.warnings.isEmpty()) << run.output;

            const bool fails = strict && ! c.warnings.isEmpty();
            EXPECT_EQ (run.exitCode, fails ? 1 : 0) << run.output;
            EXPECT_EQ (out.existsAsFile(), ! fails);
            if (fails)
            {
                // The error has to come after the warnings, as the final line, where a user sees
                // why the run failed.
                EXPECT_TRUE (lines[lines.size() - 1].startsWith ("kovalto-render: error: ")) << run.output;
            }
        }
    }
}

TEST (RenderProgram, AFinalCrashRingsOutWithoutATail)
{
    // A kick, then a crash one second in: the factory crash rings for seconds after its note.
    fixtures::TempFolder folder;
    const auto midi = writeMidi (folder.file ("crash.mid"), makeMidi ({ { 1, 0, 36 }, { 1, 960, 49 } }, { { 0, 120.0 } }));
    const auto out = folder.file ("crash.wav");

    // No --tail is passed, so the renderer itself has to decide when the sound is over.
    const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--bit-depth", "32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto audio = readWav (out);
    // Tick 960 is one second at 120 BPM, which is frame 48000 at 48 kHz.
    const int crash = 48000;
    const int quiet = 24000; // the half second below -90 dBFS that ends it
    // Requires more than 3 s after the crash begins, that is more than 192000 frames in all. It
    // also guarantees that the ranges measured below lie inside the buffer.
    ASSERT_GT (audio.getNumSamples(), crash + 3 * 48000) << "the crash was cut off";

    const int end = audio.getNumSamples();
    // About 0.0000316 as a gain. It is not rounded to zero, because decibelsToGain by default does
    // that only at -100 dB and below.
    const float floor = juce::Decibels::decibelsToGain (-90.0f);
    EXPECT_LT (audio.getMagnitude (end - quiet, quiet), floor);
    // The 480 frames, or 10 ms, just before the quiet half second must still reach the threshold.
    // Together with the check above this pins the end of the file to within those 10 ms.
    EXPECT_GE (audio.getMagnitude (end - quiet - 480, 480), floor) << "the render went on after the crash had ended";
}

TEST (RenderProgram, PlaysTheFactoryKitWhenNoKitIsGiven)
{
    fixtures::TempFolder folder;
    const auto groove = DemoGroove::build (2);
    const auto midi = writeMidi (folder.file ("demo.mid"), groove);
    const auto out = folder.file ("demo.wav");

    // Counted from the MIDI data itself, so the expected summary follows the groove if that
    // changes. A note-on with velocity 0 means a note-off, and isNoteOn does not count it.
    int notes = 0;
    for (int t = 0; t < groove.getNumTracks(); ++t)
        for (const auto* event : *groove.getTrack (t))
            notes += event->message.isNoteOn() ? 1 : 0;

    const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The factory kit should have a pad for every note of the demo groove and find all its
    // samples, so no warning is due.
    EXPECT_FALSE (run.output.contains ("warning")) << run.output;
    // The summary is matched in pieces, because the speed, the CPU time and the memory use differ
    // from run to run.
    EXPECT_TRUE (run.output.contains ("kovalto-render: " + juce::String (notes) + " notes, ")) << run.output;
    EXPECT_TRUE (run.output.contains ("x real time, ")) << run.output;
    EXPECT_TRUE (run.output.contains (" s CPU, peak resident ")) << run.output;
    EXPECT_TRUE (run.output.contains (" MB) -> " + out.getFullPathName())) << run.output;

    const auto audio = readWav (out);
    ASSERT_EQ (audio.getNumChannels(), 2);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.2f);
    // The mix may reach full scale but must not go beyond it.
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 1.0f);
}

TEST (RenderProgram, RendersAFolderOfSamplesMappedOntoThePads)
{
    fixtures::TempFolder folder;
    const auto samples = folder.file ("samples");
    samples.createDirectory();
    // The file name is the only hint the renderer gets for choosing a pad: Kick.wav has to end up
    // where note 36 plays it. The sample lasts 4800 frames, 0.1 s, which is the stretch measured
    // at the end.
    fixtures::writeWav (samples.getChildFile ("Kick.wav"), fixtures::constant (1, 4800, 0.5f), 48000.0);
    const auto midi = writeMidi (folder.file ("kick.mid"), makeMidi ({ { 1, 0, 36 } }, { { 0, 120.0 } }));
    const auto out = folder.file ("kick.wav");

    const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--folder",
                                    samples.getFullPathName(), "--tail", "0.2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_GT (readWav (out).getMagnitude (0, 0, 4800), 0.1f);
}

// Long samples streamed from disk render the same file as held whole, at the kit's rate and
// converted (to within the converter's rounding: a stream's conversion starts part-way through
// its file), and the summary says whether any hit was cut short.
TEST (RenderProgram, StreamingGivesTheSameFileAsHoldingEverySample)
{
    fixtures::TempFolder folder;
    const auto samples = folder.file ("samples");
    samples.createDirectory();
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (3);
    // Three seconds at 48 kHz, decaying to about 1.3 percent of the starting level (exp of -4.32).
    // The sound is still there at the end of the file, so an error late in the stream would show.
    const auto hit = fixtures::makeBuffer (2, 48000 * 3, [&random] (int i) { return (random.nextFloat() - 0.5f) * std::exp (-0.00003f * (float) i); });
    fixtures::writeWav (samples.getChildFile ("Kick.wav"), hit, 48000.0, 24);
    // The same frames at another rate, so they last about 3.27 s. At a render rate of 48000 the
    // snare is converted and the kick is not; at 44100 it is the other way round.
    fixtures::writeWav (samples.getChildFile ("Snare.wav"), hit, 44100.0, 24);
    // The hits fall at 0, 0.25, 0.5 and 1.25 s, much closer together than the samples are long, so
    // new hits start while earlier ones are still sounding.
    const auto midi = writeMidi (folder.file ("beat.mid"), makeMidi ({ { 1, 0, 36 }, { 1, 240, 38, 70 }, { 1, 480, 36, 90 }, { 1, 1200, 38 } },
                                                                     { { 0, 120.0 } }));

    for (const char* rate : { "48000", "44100" })
    {
        SCOPED_TRACE (rate);
        juce::AudioBuffer<float> rendered[2];
        for (const bool stream : { false, true })
        {
            // The names do not contain the rate, so the second rate overwrites the files of the
            // first. Each one is therefore read into memory straight after its run.
            const auto out = folder.file (juce::String ("beat") + (stream ? "-streamed" : "") + ".wav");
            juce::StringArray arguments { "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--folder",
                                          samples.getFullPathName(), "--rate", rate, "--bit-depth", "32" };
            if (stream)
                arguments.add ("--stream");
            const auto run = runRenderer (arguments);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            // The phrase must appear when streaming and be absent otherwise. The zero matters as
            // well: a hit cut short would make the two renders differ for a reason other than
            // conversion.
            EXPECT_EQ (run.output.contains (", 0 streamed hits cut short)"), stream) << run.output;
            rendered[stream ? 1 : 0] = readWav (out);
        }
        ASSERT_GT (rendered[0].getNumSamples(), 48000 * 3);
        // Fatal, since the loop below reads both buffers up to the length of the first.
        ASSERT_EQ (rendered[1].getNumSamples(), rendered[0].getNumSamples());
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < rendered[0].getNumSamples(); ++i)
                largest = std::max (largest, std::abs (rendered[0].getSample (c, i) - rendered[1].getSample (c, i)));
        // The largest single difference is reported instead of one failure per frame. The bound
        // leaves room for the converter's rounding and little else.
        EXPECT_LE (largest, 1.0e-6f) << "the streamed render differs";
        // Two silent renders would also agree, so the one held in memory must be audible.
        EXPECT_GT (rendered[0].getMagnitude (0, rendered[0].getNumSamples()), 0.1f);
    }
}
