// kovalto-render run as a command on inputs that would make it run away or leave files behind.

#include "RenderFixtures.h"

#include "support/TarFixtures.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace renderfixtures;

namespace
{
    // At 120 BPM a second is 960 ticks.
    juce::File noteAt (const juce::File& file, double seconds)
    {
        // The factor 2 is the beats per second at 120 BPM, so it holds for this tempo map alone:
        // 10 s becomes tick 9600. The longest time used here, 36000 s, becomes tick 34560000,
        // which still fits an int.
        return writeMidi (file, makeMidi ({ { 1, (int) (seconds * 2 * ticksPerQuarter), 36 } }, { { 0, 120.0 } }));
    }

    // An environment variable set for the renderers this test starts.
    class ScopedVariable
    {
    public:
        // Keeps the pointer it is given, not a copy of the text, so the name must outlive the
        // object; a string literal does.
        ScopedVariable (const char* variableName, const juce::String& value) : name (variableName)
        {
            // The old value is copied before setenv runs, because the pointer from getenv may no
            // longer be valid once the variable changes.
            if (const char* old = std::getenv (name))
                previous = juce::String::fromUTF8 (old), hadValue = true;
            ::setenv (name, value.toRawUTF8(), 1);
        }

        ~ScopedVariable()
        {
            // A variable that was unset before is removed again rather than set to an empty
            // string, since a program can tell the two apart.
            if (hadValue)
                ::setenv (name, previous.toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

    private:
        const char* name;
        juce::String previous;
        bool hadValue = false;
    };

    // Looks at the folder's own entries without descending, and leaves hidden ones out. The names
    // are sorted because a directory is listed in no fixed order, so callers can compare the
    // result with a literal list.
    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
}

// The cases run in order against one output file. The refused ones come first, while the file
// still holds the older text; the accepted ones then replace it.
TEST (RenderProgramLimits, RefusesAMidiFileWhoseEventsRunPastTheMaximumLength)
{
    fixtures::TempFolder folder;
    const auto output = folder.file ("out.wav");
    output.replaceWithText ("an older render");

    // The times in the expected messages lie 0.1 s after the note's own start. A limit of 5 s
    // therefore refuses the 10 s note at 10.1 s, while 11 s lets it through. The first and last
    // cases pass no limit and so rely on the default of 3600 s.
    const struct
    {
        double noteSeconds;
        juce::StringArray extra;
        int exitCode;
        const char* messagePart;
    } cases[] = {
        { 36000.0, {}, 1, "is at 10:00:00.1 (36000.1 s), past --max-length 3600 s" },
        { 10.0, { "--max-length", "5" }, 1, "is at 0:00:10.1 (10.1 s), past --max-length 5 s" },
        { 10.0, { "--max-length", "11" }, 0, "notes, " },
        { 10.0, {}, 0, "notes, " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.noteSeconds);
        const auto midi = noteAt (folder.file ("note.mid"), c.noteSeconds);
        juce::StringArray arguments { "--midi", midi.getFullPathName(), "--out", output.getFullPathName(), "--rate", "8000", "--tail", "0" };
        arguments.addArray (c.extra);

        const auto run = runRenderer (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.messagePart)) << run.output;
        // A refusal has to name the MIDI file and leave the earlier render exactly as it was.
        if (c.exitCode != 0)
        {
            EXPECT_TRUE (run.output.contains (midi.getFullPathName())) << run.output;
            EXPECT_EQ (output.loadFileAsString(), "an older render");
        }
        // Checked after accepted and refused runs alike: neither may leave a temporary file beside
        // the two expected ones.
        EXPECT_EQ (namesIn (folder.path()), juce::StringArray ({ "note.mid", "out.wav" }));
    }
}

// Opening a pipe that has no writer blocks, and the two devices supply bytes without end, so a
// renderer that tried to read them would hang instead of failing an expectation. The refusal must
// come from the kind of file, before its content is read.
TEST (RenderProgramLimits, AMidiFileThatIsNoFileIsRefusedAtOnce)
{
    fixtures::TempFolder folder;
    const auto fifo = folder.file ("pipe.mid");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    // The link checks that the target's kind decides, while the message still gives the path the
    // user typed.
    const auto linkToZero = folder.file ("zero.mid");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (linkToZero, true));
    const auto output = folder.file ("out.wav");

    for (const auto& midi : { fifo, linkToZero, juce::File ("/dev/urandom"), folder.path() })
    {
        SCOPED_TRACE (midi.getFullPathName());
        const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("cannot read MIDI file: " + midi.getFullPathName() + " is not a regular file")) << run.output;
        EXPECT_FALSE (output.exists());
    }
}

// Starts the renderer with fork and exec instead of runRenderer, because the test needs the
// process id to signal it in mid-render.
TEST (RenderProgramLimits, AnInterruptedRenderRemovesItsTemporaryFiles)
{
    for (const int signal : { SIGTERM, SIGINT })
    {
        for (const bool stems : { false, true })
        {
            SCOPED_TRACE (juce::String (signal) + (stems ? " with stems" : ""));
            fixtures::TempFolder folder;
            // Long enough that the render is still writing when the signal comes.
            const auto midi = noteAt (folder.file ("long.mid"), 3000.0);
            const auto output = folder.file ("out.wav");
            // Taken after the MIDI file is written and before the renderer starts, so it is
            // exactly what the folder must hold again afterwards.
            const auto before = namesIn (folder.path());

            juce::StringArray arguments { KOVALTO_RENDER_BINARY, "--midi", midi.getFullPathName(), "--out", output.getFullPathName(),
                                          "--rate", "8000" };
            if (stems)
                arguments.add ("--stems");

            // These strings own the characters that argv points into. All of them are added before
            // the first pointer is taken, since a growing vector moves its strings and would leave
            // earlier pointers dangling.
            std::vector<std::string> strings;
            for (const auto& a : arguments)
                strings.push_back (a.toStdString());
            std::vector<char*> argv;
            for (auto& s : strings)
                argv.push_back (s.data());
            // execv finds the end of the arguments by this null pointer.
            argv.push_back (nullptr);

            const pid_t child = ::fork();
            ASSERT_GE (child, 0);
            // Reaching _exit means that execv failed. It ends the child without running the exit
            // handlers or flushing the buffers inherited from the test program, and 127 cannot be
            // mistaken for the expected status.
            if (child == 0)
            {
                ::freopen ("/dev/null", "w", stdout);
                ::freopen ("/dev/null", "w", stderr);
                ::execv (argv[0], argv.data());
                ::_exit (127);
            }

            // Signalled once its temporary output holds some audio.
            const auto started = juce::Time::getMillisecondCounter();
            bool writing = false;
            // Gives up after 20 s. The counter is unsigned, so the subtraction stays right even if
            // it wraps round.
            while (! writing && juce::Time::getMillisecondCounter() - started < 20000)
            {
                for (const auto& f : folder.path().findChildFiles (juce::File::findFiles, false, "*.wav"))
                    writing = writing || f.getSize() > 100000;
                juce::Thread::sleep (5);
            }
            // An expectation and not an assertion: the test has to go on, or the child would be
            // neither signalled nor reaped.
            EXPECT_TRUE (writing) << "the render never started writing";

            ::kill (child, signal);
            int status = 0;
            ASSERT_EQ (::waitpid (child, &status, 0), child);
            // The renderer must exit by itself after cleaning up, not die of the signal.
            // ProgramRun reports both as 128 plus the signal, so the raw status is examined here.
            // SIGTERM, 15, gives 143 and SIGINT, 2, gives 130.
            ASSERT_TRUE (WIFEXITED (status));
            EXPECT_EQ (WEXITSTATUS (status), 128 + signal);
            EXPECT_EQ (namesIn (folder.path()), before) << "the interrupted render left a file behind";
        }
    }
}

TEST (RenderProgramLimits, AnArchiveIsUnpackedForTheRunAloneUnlessInstalled)
{
    fixtures::TempFolder folder;
    const auto home = folder.file ("home"), temporary = folder.file ("tmp");
    home.createDirectory();
    temporary.createDirectory();
    // Renderers started from here inherit both variables, which keeps the installed kits and the
    // unpacked files inside the test's folder. Declared after the folder, they are restored before
    // it is destroyed.
    const ScopedVariable homeVariable ("HOME", home.getFullPathName()), tmpVariable ("TMPDIR", temporary.getFullPathName());

    const auto wav = fixtures::writeWav (folder.file ("kick.wav"), fixtures::constant (1, 2000, 0.5f));
    juce::MemoryBlock kick;
    wav.loadFileAsData (kick);
    const auto archive = fixtures::makeTarGz ({ { "Coll/drumkit.xml", "<drumkit_info><name>Coll</name><instrumentList><instrument><name>Kick</name>"
                                                                     "<layer><filename>kick.wav</filename></layer></instrument></instrumentList></drumkit_info>" },
                                                { "Coll/kick.wav", {}, fixtures::TarEntry::Type::file, kick } });
    const auto kit = folder.file ("Coll.h2drumkit");
    kit.replaceWithData (archive.getData(), archive.getSize());

    const auto midi = writeMidi (folder.file ("kick.mid"), makeMidi ({ { 1, 0, 36, 127 } }, { { 0, 120.0 } }));
    const juce::StringArray render { "--midi", midi.getFullPathName(), "--out", folder.file ("out.wav").getFullPathName(),
                                     "--kit", kit.getFullPathName(), "--tail", "0.5" };
    // Where an installed kit is expected, relative to the redirected home folder.
    const auto kits = home.getChildFile (".local/share/Kovalto/Kits");

    const auto plain = runRenderer (render);
    ASSERT_EQ (plain.exitCode, 0) << plain.output;
    // Sound in the first 100 frames shows that the sample inside the archive was really played.
    EXPECT_GT (readWav (folder.file ("out.wav")).getMagnitude (0, 0, 100), 0.1f);
    EXPECT_FALSE (home.getChildFile (".local").exists()) << "a render without --install installed the kit";
    EXPECT_EQ (namesIn (temporary), juce::StringArray()) << "the unpacked kit was left behind";

    auto installing = render;
    installing.add ("--install");
    const auto installed = runRenderer (installing);
    ASSERT_EQ (installed.exitCode, 0) << installed.output;
    EXPECT_TRUE (kits.getChildFile ("Coll/kick.wav").existsAsFile());

    // A second install of another kit of that name goes beside the first and says so.
    const auto other = fixtures::makeTarGz ({ { "Coll/drumkit.xml", "<drumkit_info><name>Coll</name><instrumentList><instrument><name>Kick</name>"
                                                                   "<layer><filename>kick.wav</filename><gain>0.5</gain></layer></instrument>"
                                                                   "</instrumentList></drumkit_info>" },
                                              { "Coll/kick.wav", {}, fixtures::TarEntry::Type::file, kick } });
    // The new archive takes the old one's path, so the same arguments install it. It has the same
    // kit name and sample but adds a gain of 0.5, which makes it a different kit.
    kit.replaceWithData (other.getData(), other.getSize());
    const auto beside = runRenderer (installing);
    ASSERT_EQ (beside.exitCode, 0) << beside.output;
    EXPECT_TRUE (beside.output.contains ("kovalto-render: note: a kit named \"Coll\" is already installed in " + kits.getFullPathName()
                                         + "; this one is installed beside it as \"Coll 2\"")) << beside.output;
    // The first kit must keep its folder and the second must get one of its own.
    EXPECT_EQ (namesIn (kits), juce::StringArray ({ "Coll", "Coll 2" }));
    EXPECT_EQ (namesIn (temporary), juce::StringArray());
}
