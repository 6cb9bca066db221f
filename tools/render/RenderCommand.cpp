/*
 * Runs one offline render from arguments to finished files. It parses the line, loads the MIDI
 * events and the kit, prints warnings, then has OfflineRenderer pass each block to a list of
 * PendingWavFile outputs, the mix first and one per used bus after it. Checks that can refuse the
 * job come before rendering, and nothing reaches its final place until the commits at the end.
 * Each early return relies on destructors to discard the temporary files.
 */
#include "RenderCommand.h"

#include "MidiEventList.h"
#include "OfflineRenderer.h"
#include "PendingWavFile.h"
#include "RenderArguments.h"
#include "RenderKit.h"
#include "RenderWarnings.h"
#include "ScratchFolder.h"
#include "StemFolder.h"
#include "StemMixer.h"
#include "TerminalProgress.h"
#include "engine/DefaultKit.h"
#include "engine/KovaltoProcessor.h"
#include "formats/HydrogenArchive.h"

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
    // The most memory the process held at once, as the system counts it.
    juce::int64 peakResidentMegabytes()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (juce::int64) usage.ru_maxrss / 1024; // kilobytes on Linux
    }

    const char* const programName = "kovalto-render";

    int fail (std::ostream& err, const juce::String& message, int status)
    {
        err << programName << ": error: " << message << std::endl;
        return status;
    }

    // The buses that an active pad with a sample plays on once multiOut is on; a bus number out
    // of range plays through main.
    std::array<bool, StemMixer::numBuses> busesInUse (const KovaltoProcessor& processor)
    {
        std::array<bool, StemMixer::numBuses> used {};

        for (int i = 0; i < processor.getNumPads(); ++i)
        {
            const auto& pad = processor.pads[(size_t) i];
            // A pad without a sample would otherwise claim a bus and produce a silent stem.
            if (! pad.hasSample())
                continue;

            const int bus = pad.outputBus.load();
            used[(size_t) (bus > 0 && bus < StemMixer::numBuses ? bus : 0)] = true;
        }

        return used;
    }

    // "10:00:00.0 (36000 s)"
    juce::String clockTime (double seconds)
    {
        // Whole seconds give the hours and minutes, and fmod keeps the tenths: 3725.5 becomes 1
        // hour, 62 % 60 = 2 minutes and 5.5 seconds, printed as "1:02:05.5 (3725.5 s)".
        const auto whole = (juce::int64) seconds;
        return juce::String (whole / 3600) + ":" + juce::String ((whole / 60) % 60).paddedLeft ('0', 2) + ":"
               + juce::String (std::fmod (seconds, 60.0), 1).paddedLeft ('0', 4) + " (" + juce::String (seconds, 1) + " s)";
    }

    // One output file and the channels of the rendered block it takes.
    struct Output
    {
        std::unique_ptr<PendingWavFile> file;
        // The left channel of the pair; PendingWavFile takes this one and the next. The mix is at
        // 0 and stems start where StemMixer::firstStemChannel says.
        int firstChannel;
    };
}

juce::File RenderCommand::stemFile (const juce::File& output, const juce::String& busName)
{
    return StemFolder::locationFor (output).getChildFile (busName + ".wav");
}

int RenderCommand::run (const juce::StringArray& arguments, const juce::File& workingDirectory,
                        const juce::File& executable, std::ostream& out, std::ostream& err)
{
    const auto parsed = RenderArguments::parse (arguments, workingDirectory);

    // Help and version are tested before the error and go to `out` with status 0, since the user
    // asked for them.
    if (parsed.helpRequested)
    {
        out << RenderArguments::help() << std::endl;
        return success;
    }

    if (parsed.versionRequested)
    {
        out << RenderArguments::version() << std::endl;
        return success;
    }

    if (parsed.error.isNotEmpty())
        return fail (err, parsed.error + " (" + RenderArguments::usage() + ")", usageError);

    const auto& settings = parsed.settings;

    MidiEventList events;
    if (const auto loaded = MidiEventList::load (settings.midiFile, settings.sampleRate, events); loaded.failed())
        return fail (err, loaded.getErrorMessage(), failure);

    // A few bytes of MIDI can place a note days away: the render would fill the disk.
    if (events.getLastEventSeconds() > settings.maxLengthSeconds)
        return fail (err, "the last event of " + settings.midiFile.getFullPathName() + " is at "
                              + clockTime (events.getLastEventSeconds()) + ", past --max-length "
                              + juce::String (settings.maxLengthSeconds) + " s; pass a larger --max-length to render it",
                     failure);

    std::vector<Output> outputs;
    // The mix stays at index 0, which the commits and the stem count below depend on. Opening it
    // before the kit loads reports an unwritable target early.
    outputs.push_back ({ std::make_unique<PendingWavFile> (settings.outputFile, settings.sampleRate, settings.bitDepth), 0 });
    if (const auto opened = outputs.back().file->getOpenResult(); opened.failed())
        return fail (err, opened.getErrorMessage(), failure);

    // An archive is installed only when asked; else it is unpacked for this run alone.
    std::unique_ptr<ScratchFolder> scratch;
    auto kitsFolder = HydrogenArchive::defaultKitsFolder();
    if (! settings.install && settings.kitFile.hasFileExtension ("h2drumkit"))
    {
        // Declared before the processor, so it is destroyed after it: the unpacked samples stay on
        // disk for as long as the processor may stream from them.
        scratch = std::make_unique<ScratchFolder>();
        if (scratch->path() == juce::File())
            return fail (err, "cannot make a temporary folder to unpack " + settings.kitFile.getFullPathName() + " into", failure);
        kitsFolder = scratch->path();
    }

    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads); // RenderKit fills it
    processor.streamSamples = settings.stream; // before the kit loads: it decodes as the render plays it
    const auto kit = RenderKit::load (processor, settings, executable, kitsFolder);
    if (kit.result.failed())
        return fail (err, kit.result.getErrorMessage(), failure);

    // Notices are only printed; they do not count as warnings for --strict.
    for (const auto& notice : kit.notices)
        err << programName << ": note: " << notice << std::endl;

    juce::StringArray warnings = RenderWarnings::missingSamples (processor);
    if (kit.warning.isNotEmpty())
        warnings.add (kit.warning);
    warnings.addArray (RenderWarnings::notesWithoutPad (processor, events));
    // Without --tail there is no fixed length, so the message falls back to the quiet time that
    // ends a ring-out. This is a warning rather than an error, so a file without notes still
    // renders unless --strict is given.
    if (events.getNumNotes() == 0)
        warnings.add (settings.midiFile.getFullPathName() + " has no notes; rendering "
                      + juce::String (settings.tailSeconds.value_or (OfflineRenderer::ringOutQuietSeconds)) + " s of silence");

    for (const auto& warning : warnings)
        err << programName << ": warning: " << warning << std::endl;

    // Tested after every warning is printed, so the user sees them all, and before the stem folder
    // is opened or a block rendered. The mix's temporary file is deleted as `outputs` goes out of
    // scope, and an existing target keeps its content.
    if (settings.strict && ! warnings.isEmpty())
        return fail (err, juce::String (warnings.size()) + (warnings.size() == 1 ? " warning" : " warnings")
                              + " with --strict; nothing written", failure);

    // With --stems, each bus a pad plays on gets a file in a fresh stem folder.
    std::unique_ptr<StemFolder> stemFolder;
    if (settings.stems)
    {
        stemFolder = std::make_unique<StemFolder> (settings.outputFile);
        if (const auto opened = stemFolder->open(); opened.failed())
            return fail (err, opened.getErrorMessage(), failure);

        const auto used = busesInUse (processor);
        for (int bus = 0; bus < StemMixer::numBuses; ++bus)
        {
            if (! used[(size_t) bus])
                continue;

            // Stems are built in the partial folder, not in the final one, so an existing stem
            // folder is not touched while the render runs.
            const auto target = stemFolder->partialFile (outputBusNames()[(size_t) bus]);
            outputs.push_back ({ std::make_unique<PendingWavFile> (target, settings.sampleRate, settings.bitDepth),
                                 StemMixer::firstStemChannel (bus) });
            if (const auto opened = outputs.back().file->getOpenResult(); opened.failed())
                return fail (err, opened.getErrorMessage(), failure);
        }
    }

    // The fields are filled by position, so their order has to match the declaration of Job.
    const OfflineRenderer::Job job { settings.sampleRate, settings.blockSize, settings.tailSeconds, settings.stems, settings.stream };
    TerminalProgress progress;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto cpuStarted = std::clock();

    const auto rendered = OfflineRenderer::render (
        processor, events, job,
        [&outputs] (const juce::AudioBuffer<float>& block) {
            // Each output copies its own two channels out of the same block. The first one that
            // fails ends the loop, and the false result tells the renderer that the block was not
            // taken.
            for (auto& output : outputs)
                if (! output.file->write (block, output.firstChannel, 0, block.getNumSamples()))
                    return false;
            return true;
        },
        [&progress] (double fraction) { progress.update (fraction); });

    progress.finish();

    // Every output opened successfully and none is committed yet, so write() can return false only
    // after a failed disk write. That is why hasWriteFailed() is enough to find the file to name.
    if (! rendered.completed)
        for (const auto& output : outputs)
            if (output.file->hasWriteFailed())
                return fail (err, "could not write " + output.file->getTarget().getFullPathName() + " (disk full?)", failure);

    // Stems first, the main file last: a main file in place means the whole render finished.
    for (size_t i = 1; i < outputs.size(); ++i)
        if (const auto committed = outputs[i].file->commit(); committed.failed())
            return fail (err, committed.getErrorMessage(), failure);

    // Comes after the stems' own commits, which move each file to its name inside the partial
    // folder. If this step fails, the function returns before the mix replaces an older file.
    if (stemFolder != nullptr)
        if (const auto committed = stemFolder->commit(); committed.failed())
            return fail (err, committed.getErrorMessage(), failure);

    if (const auto committed = outputs[0].file->commit(); committed.failed())
        return fail (err, committed.getErrorMessage(), failure);

    // Measured after the commits, so it includes the last writes to disk. The lower limit keeps
    // the speed figure below from dividing by zero.
    const double elapsed = juce::jmax (1.0e-6, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    // clock() adds up the processor time of all threads, the files' own threads included, so this
    // can exceed the elapsed time.
    const double cpuSeconds = (double) (std::clock() - cpuStarted) / CLOCKS_PER_SEC;
    // The length is in samples: 96000 at 48000 Hz is 2 s.
    const double audioSeconds = (double) rendered.length / settings.sampleRate;
    const int stemsWritten = (int) outputs.size() - 1;

    out << programName << ": " << events.getNumNotes() << " notes, "
        << juce::String (audioSeconds, 2) << " s of audio in " << juce::String (elapsed, 2) << " s ("
        << juce::String (audioSeconds / elapsed, 1) << "x real time, " << juce::String (cpuSeconds, 2)
        << " s CPU, peak resident " << peakResidentMegabytes() << " MB";
    if (settings.stream)
        out << ", " << (juce::int64) processor.streamUnderruns() << " streamed hits cut short";
    out << ") -> " << settings.outputFile.getFullPathName();
    if (settings.stems)
        out << " + " << stemsWritten << (stemsWritten == 1 ? " stem" : " stems") << " in "
            << StemFolder::locationFor (settings.outputFile).getFullPathName();
    out << std::endl;

    return success;
}
