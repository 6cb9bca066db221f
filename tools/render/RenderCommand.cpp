#include "RenderCommand.h"

#include "MidiEventList.h"
#include "OfflineRenderer.h"
#include "PendingWavFile.h"
#include "RenderArguments.h"
#include "RenderKit.h"
#include "TerminalProgress.h"
#include "engine/DefaultKit.h"
#include "engine/KovaltoProcessor.h"

#include <memory>
#include <vector>

namespace
{
    const char* const programName = "kovalto-render";

    int fail (std::ostream& err, const juce::String& message, int status)
    {
        err << programName << ": error: " << message << std::endl;
        return status;
    }
}

juce::File RenderCommand::stemFile (const juce::File& output, const juce::String& busName)
{
    return output.getSiblingFile (output.getFileNameWithoutExtension() + "-" + busName + output.getFileExtension());
}

int RenderCommand::run (const juce::StringArray& arguments, const juce::File& workingDirectory,
                        const juce::File& executable, std::ostream& out, std::ostream& err)
{
    const auto parsed = RenderArguments::parse (arguments, workingDirectory);

    if (parsed.helpRequested)
    {
        out << RenderArguments::usage() << std::endl;
        return success;
    }

    if (parsed.error.isNotEmpty())
        return fail (err, parsed.error + " (" + RenderArguments::usage() + ")", usageError);

    const auto& settings = parsed.settings;

    MidiEventList events;
    if (const auto loaded = MidiEventList::load (settings.midiFile, settings.sampleRate, events); loaded.failed())
        return fail (err, loaded.getErrorMessage(), failure);

    // Bus 0 is the main file; with --stems every auxiliary bus gets a file too, kept only if it
    // carries sound.
    std::vector<std::unique_ptr<PendingWavFile>> files;
    const auto& busNames = outputBusNames();
    const int numFiles = settings.stems ? (int) busNames.size() : 1;

    for (int bus = 0; bus < numFiles; ++bus)
    {
        const auto target = bus == 0 ? settings.outputFile : stemFile (settings.outputFile, busNames[(size_t) bus]);
        files.push_back (std::make_unique<PendingWavFile> (target, settings.sampleRate, settings.bitDepth));

        if (const auto opened = files.back()->getOpenResult(); opened.failed())
            return fail (err, opened.getErrorMessage(), failure);
    }

    KovaltoProcessor processor;
    const auto kit = RenderKit::load (processor, settings, executable);
    if (kit.result.failed())
        return fail (err, kit.result.getErrorMessage(), failure);
    if (kit.warning.isNotEmpty())
        err << programName << ": warning: " << kit.warning << std::endl;

    if (events.getNumNotes() == 0)
        err << programName << ": warning: " << settings.midiFile.getFullPathName() << " has no notes; rendering "
            << settings.tailSeconds << " s of silence" << std::endl;

    const OfflineRenderer::Job job { settings.sampleRate, settings.blockSize, settings.tailSeconds, settings.stems };
    TerminalProgress progress;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    const bool rendered = OfflineRenderer::render (
        processor, events, job,
        [&files] (const juce::AudioBuffer<float>& block) {
            for (size_t bus = 0; bus < files.size(); ++bus)
                if (! files[bus]->write (block, 2 * (int) bus, 0, block.getNumSamples()))
                    return false;
            return true;
        },
        [&progress] (double fraction) { progress.update (fraction); });

    progress.finish();

    if (! rendered)
        for (const auto& file : files)
            if (file->hasWriteFailed())
                return fail (err, "could not write " + file->getTarget().getFullPathName() + " (disk full?)", failure);

    // Stems first, the main file last: a main file in place means the whole render finished.
    int stemsWritten = 0;
    for (size_t bus = files.size(); bus-- > 1;)
    {
        if (! files[bus]->carriesSound())
            continue;

        if (const auto committed = files[bus]->commit(); committed.failed())
            return fail (err, committed.getErrorMessage(), failure);

        ++stemsWritten;
    }

    if (const auto committed = files[0]->commit(); committed.failed())
        return fail (err, committed.getErrorMessage(), failure);

    const double elapsed = juce::jmax (1.0e-6, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    const double audioSeconds = (double) OfflineRenderer::lengthInSamples (events, job) / settings.sampleRate;

    out << programName << ": " << events.getNumNotes() << " notes, "
        << juce::String (audioSeconds, 2) << " s of audio in " << juce::String (elapsed, 2) << " s ("
        << juce::String (audioSeconds / elapsed, 1) << "x real time) -> " << settings.outputFile.getFullPathName();
    if (settings.stems)
        out << " + " << stemsWritten << (stemsWritten == 1 ? " stem" : " stems");
    out << std::endl;

    return success;
}
