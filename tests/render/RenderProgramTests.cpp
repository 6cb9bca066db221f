/*
 * Checks how the built renderer behaves when it cannot do its work and when the MIDI file has no
 * notes. A shared set of inputs, good and bad, is written to a temporary folder together with an
 * existing output file. The failure test runs a table of command lines against one such folder and
 * compares exit code, message, old output and folder listing after each run. Since the folder is
 * not rebuilt between cases, a run that changes it also disturbs the cases after it.
 */
#include "RenderFixtures.h"

#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace renderfixtures;

namespace
{
    const juce::String oldContent = "an older render that must survive";

    // The files a test starts from. Each test creates its own set, so the one that overwrites the
    // output does not affect the other.
    struct Inputs
    {
        fixtures::TempFolder folder;
        juce::File midi, emptyMidi, notMidi, kit, notKit, output;

        Inputs()
        {
            midi = writeMidi (folder.file ("groove.mid"), makeMidi ({ { 1, 0, 36 }, { 1, 480, 38 } }, { { 0, 120.0 } }));
            // With no notes, only the tempo track is written: a valid MIDI file that has nothing
            // to play.
            emptyMidi = writeMidi (folder.file ("empty.mid"), makeMidi ({}, { { 0, 120.0 } }));
            notMidi = folder.file ("notes.mid");
            notMidi.replaceWithText ("this is not a MIDI file");
            kit = folder.file ("empty.drumkit");
            // Declares twelve pads but describes none. The program must still accept it as a kit,
            // as the test without notes expects exit code 0 with it.
            kit.replaceWithText ("<?xml version=\"1.0\"?>\n<KovaltoKit version=\"1.0\" numPads=\"12\"/>\n");
            notKit = folder.file ("broken.drumkit");
            // Well-formed XML with the wrong root element, so what gives it away is its content
            // and not a parse error.
            notKit.replaceWithText ("<NotAKit/>");
            output = folder.file ("out.wav");
            output.replaceWithText (oldContent);
        }

        // Names at the top level only, folders included, sorted so that two listings can be
        // compared directly.
        juce::StringArray filesInFolder() const
        {
            juce::StringArray names;
            for (const auto& f : folder.path().findChildFiles (juce::File::findFilesAndDirectories, false))
                names.add (f.getFileName());
            names.sort (false);
            return names;
        }
    };
}

TEST (RenderProgram, FailsWithOneLineNamingTheFileAndLeavesTheOldOutputIntact)
{
    Inputs in;
    // Taken before the first run and used for all cases. It includes the old output file, so
    // deleting that would show as well.
    const auto before = in.filesInFolder();
    const auto missing = in.folder.file ("missing.mid").getFullPathName();
    const auto out = in.output.getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String messagePart;
    };

    // Each case has one thing wrong and is otherwise usable, so the expected message can only come
    // from that. Exit code 1 stands for files and folders that cannot be used, 2 for a wrong
    // command line.
    const Case cases[] = {
        { { "--midi", missing, "--out", out, "--kit", in.kit.getFullPathName() }, 1, "MIDI file not found: " + missing },
        { { "--midi", in.notMidi.getFullPathName(), "--out", out, "--kit", in.kit.getFullPathName() }, 1,
          "not a readable MIDI file: " + in.notMidi.getFullPathName() },
        { { "--midi", in.midi.getFullPathName(), "--out", out, "--kit", in.folder.file ("gone.drumkit").getFullPathName() }, 1,
          "kit file not found: " + in.folder.file ("gone.drumkit").getFullPathName() },
        { { "--midi", in.midi.getFullPathName(), "--out", out, "--kit", in.notKit.getFullPathName() }, 1,
          "not a Kovalto kit file: " + in.notKit.getFullPathName() },
        { { "--midi", in.midi.getFullPathName(), "--out", out, "--folder", in.folder.file ("no-such-dir").getFullPathName() }, 1,
          "sample folder not found: " + in.folder.file ("no-such-dir").getFullPathName() },
        { { "--midi", in.midi.getFullPathName(), "--out", out, "--folder", in.folder.path().getFullPathName() }, 1,
          "no drum samples found in folder " + in.folder.path().getFullPathName() },
        { { "--midi", in.midi.getFullPathName(), "--out", in.folder.file ("nowhere/out.wav").getFullPathName(), "--kit", in.kit.getFullPathName() }, 1,
          "output folder does not exist: " + in.folder.file ("nowhere").getFullPathName() },
        // Even root cannot create files in /proc.
        { { "--midi", in.midi.getFullPathName(), "--out", "/proc/kovalto-render-test.wav", "--kit", in.kit.getFullPathName() }, 1,
          "cannot write to output folder /proc" },
        { { "--midi", in.midi.getFullPathName(), "--out", in.folder.path().getFullPathName(), "--kit", in.kit.getFullPathName() }, 1,
          "output is a folder: " + in.folder.path().getFullPathName() },
        { { "--midi", in.midi.getFullPathName(), "--out", out, "--bit-depth", "8" }, 2, "--bit-depth must be 16, 24 or 32" },
        { { "--midi", in.midi.getFullPathName() }, 2, "--out FILE.wav is required" },
    };

    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.arguments);
        const auto context = c.arguments.joinIntoString (" ");

        EXPECT_EQ (run.exitCode, c.exitCode) << context << "\n" << run.output;
        // Standard output and standard error are captured together, so this also rules out a
        // warning or progress text before the error.
        EXPECT_TRUE (run.output.startsWith ("kovalto-render: error: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.messagePart)) << context << "\n" << run.output;
        // The newline that ends the message is trimmed away, so one that remains means a second
        // line.
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << run.output;

        EXPECT_EQ (in.output.loadFileAsString(), oldContent) << context;
        // The content check above cannot see a temporary or partial file left beside the output,
        // but the listing can.
        EXPECT_EQ (in.filesInFolder(), before) << "left a file behind: " << context;
    }
}

TEST (RenderProgram, AMidiFileWithoutNotesWarnsAndRendersTheTail)
{
    Inputs in;
    const auto run = runRenderer ({ "--midi", in.emptyMidi.getFullPathName(), "--out", in.output.getFullPathName(),
                                    "--kit", in.kit.getFullPathName(), "--rate", "44100", "--tail", "1.5", "--bit-depth", "16" });

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("warning: " + in.emptyMidi.getFullPathName() + " has no notes")) << run.output;
    EXPECT_TRUE (run.output.contains ("kovalto-render: 0 notes, 1.50 s of audio")) << run.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Opened here rather than with readWav, which returns samples but not the rate or bit depth.
    // The output held plain text before the run, so getting a reader also shows that it was
    // replaced.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (in.output));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->numChannels, 2u);
    // 1.5 s at 44100 Hz is 66150 frames: without notes, the tail is the whole length.
    EXPECT_EQ (reader->lengthInSamples, 66150);
}
