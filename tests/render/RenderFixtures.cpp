/*
 * Shared helpers for the render tests: they build MIDI input, load a kit of clicks, run a render
 * and read the result back. A render goes one of two ways: renderToMemory drives OfflineRenderer
 * inside the test process, and runRenderer starts the real program and collects its exit code and
 * output. onsets then turns a channel of audio into start frames that a test can compare with its
 * ticks.
 */
#include "RenderFixtures.h"

#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. Handing it to the spawn gives the renderer the
// test's environment, including variables set with setenv just before the run.
extern char** environ;

namespace renderfixtures
{
    // Track 0 holds the tempo map, so notes belong on track 1 or higher; a note given track 0 is
    // left out. A track number that no note uses still gets an empty track.
    juce::MidiFile makeMidi (const std::vector<Note>& notes, const std::vector<TempoChange>& tempoMap)
    {
        juce::MidiMessageSequence tempoTrack;
        // MIDI stores a tempo as whole microseconds per quarter note: 120 BPM is 500000, and 97
        // BPM is rounded to 618557.
        for (const auto& change : tempoMap)
            tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / change.beatsPerMinute)),
                                 change.tick);

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticksPerQuarter);
        midi.addTrack (tempoTrack);

        int tracks = 1;
        for (const auto& note : notes)
            tracks = std::max (tracks, note.track + 1);

        for (int t = 1; t < tracks; ++t)
        {
            // Note-ons, then note-offs, each in time order as far as the notes are, so that most
            // events go at the end (the sequence searches back from there for each event's place).
            juce::MidiMessageSequence track;
            // Each note lasts 60 ticks. A note-off on the same tick as a later note-on is added
            // after it and so follows it in the file; MidiEventList has to put the two in order.
            for (const bool on : { true, false })
                for (const auto& note : notes)
                    if (note.track == t)
                        track.addEvent (on ? juce::MidiMessage::noteOn (10, note.note, (juce::uint8) note.velocity)
                                           : juce::MidiMessage::noteOff (10, note.note),
                                        note.tick + (on ? 0 : 60));
            track.sort();
            midi.addTrack (track);
        }

        return midi;
    }

    juce::File writeMidi (const juce::File& file, const juce::MidiFile& midi)
    {
        // A juce::FileOutputStream appends to a file that exists, so an old one has to go first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        // Type 1 keeps the tracks separate and playing together, as the tempo track and the note
        // tracks require.
        midi.writeTo (stream, 1);
        return file;
    }

    // The rate is that of the WAV file, not of the render. Passing a different one from the
    // render's makes the pads resample.
    void loadClickKit (KovaltoProcessor& processor, const juce::File& folder, double sampleRate)
    {
        const auto click = fixtures::writeWav (folder.getChildFile ("click.wav"), fixtures::click (1, 16), sampleRate, 32);

        for (int i = 0; i < processor.getNumPads(); ++i)
        {
            auto& pad = processor.pads[(size_t) i];
            pad.loadSample (click, processor.formatManager);
            // With a fade-in the click's first frames could be silenced or lowered, and onsets
            // would no longer find the hit at its exact frame.
            pad.attack = 0.0f;
        }
    }

    juce::AudioBuffer<float> renderToMemory (KovaltoProcessor& processor, const MidiEventList& events,
                                             const OfflineRenderer::Job& job)
    {
        // The blocks are kept until the end because a render without a given tail has no length
        // known beforehand.
        std::vector<juce::AudioBuffer<float>> blocks;
        int length = 0;

        OfflineRenderer::render (processor, events, job, [&] (const juce::AudioBuffer<float>& block) {
            blocks.emplace_back().makeCopyOf (block); // a plain copy would share the renderer's memory
            length += block.getNumSamples();
            return true;
        });

        // The channel count comes from the job, so the result has the right shape even if no block
        // arrived.
        juce::AudioBuffer<float> result (OfflineRenderer::numSinkChannels (job), length);
        int written = 0;
        for (const auto& block : blocks)
        {
            for (int c = 0; c < result.getNumChannels(); ++c)
                result.copyFrom (c, written, block, c, 0, block.getNumSamples());
            written += block.getNumSamples();
        }

        return result;
    }

    // A start is a non-zero sample at frame 0 or after an exact zero: 0, 0, 0.5, 0.2, 0, 0.3 gives
    // frames 2 and 5. Sounds that overlap or touch count as one, and a waveform passing through
    // exactly 0.0f counts as a new start, so this suits short clicks on a silent background.
    std::vector<juce::int64> onsets (const juce::AudioBuffer<float>& buffer, int channel)
    {
        std::vector<juce::int64> found;
        const float* data = buffer.getReadPointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (data[i] != 0.0f && (i == 0 || data[i - 1] == 0.0f))
                found.push_back (i);

        return found;
    }

    ProgramRun runRenderer (const juce::StringArray& arguments)
    {
        // Spawned and waited for here rather than through juce::ChildProcess, which reports exit
        // code 0 for a program a signal killed: a crashing renderer would pass every test that
        // checks for success.
        std::vector<std::string> words { KOVALTO_RENDER_BINARY };
        for (const auto& argument : arguments)
            words.push_back (argument.toStdString());

        // The pointers are taken once words is complete, because a push_back could move its
        // strings and leave earlier pointers dangling. The closing nullptr marks the end of the
        // list for posix_spawn.
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);

        ProgramRun run;
        int pipeEnds[2];
        // Close-on-exec keeps the pipe's own descriptors out of the child. The copies made by
        // adddup2 lack the flag, so its stdout and stderr stay connected.
        if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return run;

        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        ::posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
        ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

        pid_t child = -1;
        // The parent's write end is closed straight after the spawn; while it was open, the read
        // loop would not see the end of the output.
        const int spawned = ::posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy (&actions);
        ::close (pipeEnds[1]);

        if (spawned != 0)
        {
            ::close (pipeEnds[0]);
            return run;
        }

        // Two minutes of silence from the program count as a hang: it is killed and fails.
        std::string output;
        for (;;)
        {
            // The wait starts afresh with each chunk, so a long run that keeps printing is not cut
            // off. A poll error ends the run in the same way as the timeout.
            pollfd readable { pipeEnds[0], POLLIN, 0 };
            if (::poll (&readable, 1, 120000) <= 0)
            {
                ::kill (child, SIGKILL);
                break;
            }

            char chunk[4096];
            // Zero means that every write end is closed, normally because the program has exited.
            const auto got = ::read (pipeEnds[0], chunk, sizeof (chunk));
            if (got <= 0)
                break;
            output.append (chunk, (size_t) got);
        }
        ::close (pipeEnds[0]);

        int status = 0;
        // Retried when a signal interrupts the wait. Reaping the child also adds it to the
        // RUSAGE_CHILDREN figures that the memory test reads.
        while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}

        // Decoded in one go after the last chunk, so a UTF-8 character split between two reads
        // stays whole.
        run.output = juce::String::fromUTF8 (output.data(), (int) output.size());
        // A killed program gets 128 plus the signal number, as in a shell: 137 for SIGKILL (9),
        // which covers a hang too, and 139 for SIGSEGV (11).
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        if (WIFSIGNALED (status))
            run.output << "\n(killed by signal " << WTERMSIG (status) << ")";
        return run;
    }

    // A file that is missing or in no known format gives a buffer without channels or samples.
    // Integer samples are converted to float, so WAVs of different bit depths can be compared
    // alike.
    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }
}
