/*
 * Chooses where a render's kit comes from and loads it into the processor. load() takes the kit
 * file if one is set, then the sample folder, then the first factory kit found among the candidate
 * paths; a factory kit goes through the same loader as a user's file. Failures come back in
 * Loaded::result with a message ready to print.
 */
#include "RenderKit.h"

#include "engine/FactoryKitLocation.h"
#include "engine/KovaltoProcessor.h"
#include "formats/KitFileReader.h"

namespace
{
    RenderKit::Loaded failed (const juce::String& message)
    {
        RenderKit::Loaded loaded;
        loaded.result = juce::Result::fail (message);
        return loaded;
    }

    RenderKit::Loaded loadKitFile (KovaltoProcessor& processor, const juce::File& kit, const juce::File& kitsFolder)
    {
        // Tested first so that a mistyped path is reported as missing rather than as a file of the
        // wrong format.
        if (! kit.exists())
            return failed ("kit file not found: " + kit.getFullPathName());

        const auto read = KitFileReader::read (kit, processor.describeKit(), kitsFolder);
        // A .drumkit file gets a fixed message with its path; for other formats the reader's own
        // error is passed on.
        if (! read.succeeded())
            return failed (kit.hasFileExtension ("drumkit") ? "not a Kovalto kit file: " + kit.getFullPathName() : read.error);

        const auto applied = processor.applyKit (read.kit, KovaltoProcessor::FailedSamples::failTheLoadWhenNoneLoads);
        if (! applied.applied())
            return failed (kit.getFullPathName() + ": " + applied.error);

        RenderKit::Loaded loaded;
        loaded.source = kit;
        loaded.notices = read.notices;
        auto warnings = read.warnings;
        warnings.addArray (applied.warnings);
        // The reader's and the processor's warnings become one string, so RenderCommand counts
        // them as a single warning: three messages read "a; b; c". It stays empty when there are
        // none.
        loaded.warning = warnings.joinIntoString ("; ");
        return loaded;
    }

    RenderKit::Loaded loadFolder (KovaltoProcessor& processor, const juce::File& folder)
    {
        if (! folder.isDirectory())
            return failed ("sample folder not found: " + folder.getFullPathName());

        juce::StringArray messages;
        // A load that reports success but leaves no pad with a sample is also a failure, since it
        // would render silence. Messages gathered on the way are added in brackets to explain why.
        if (! processor.loadKitFromFolder (folder, nullptr, &messages) || RenderKit::countPadsWithSamples (processor) == 0)
            return failed ("no drum samples found in folder " + folder.getFullPathName()
                           + (messages.isEmpty() ? juce::String() : " (" + messages.joinIntoString ("; ") + ")"));

        RenderKit::Loaded loaded;
        loaded.source = folder;
        return loaded;
    }
}

juce::Array<juce::File> RenderKit::factoryKitCandidates (const juce::File& executable)
{
    // Last, the copy scripts/run.sh installs for the user.
    auto candidates = FactoryKitLocation::candidates (executable);
    // The order decides which copy is used, because the first existing file wins; the user's copy
    // serves only when the others are absent.
    candidates.add (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                        .getChildFile (".local/share/Kovalto")
                        .getChildFile (FactoryKitLocation::folderName)
                        .getChildFile (FactoryKitLocation::kitFileName));
    return candidates;
}

int RenderKit::countPadsWithSamples (const KovaltoProcessor& processor)
{
    int count = 0;
    for (int i = 0; i < processor.getNumPads(); ++i)
        if (processor.pads[(size_t) i].hasSample())
            ++count;
    return count;
}

RenderKit::Loaded RenderKit::load (KovaltoProcessor& processor, const RenderSettings& settings, const juce::File& executable,
                                   const juce::File& kitsFolder)
{
    // A kit file would win if both were set, but RenderArguments refuses that combination.
    if (settings.kitFile != juce::File())
        return loadKitFile (processor, settings.kitFile, kitsFolder);

    if (settings.kitFolder != juce::File())
        return loadFolder (processor, settings.kitFolder);

    const auto candidates = factoryKitCandidates (executable);
    const auto factoryKit = FactoryKitLocation::firstExisting (candidates);
    if (factoryKit != juce::File())
        return loadKitFile (processor, factoryKit, kitsFolder);

    // Lists each path tried, so the user can see where a factory kit would have been found.
    juce::StringArray looked;
    for (const auto& candidate : candidates)
        looked.add (candidate.getFullPathName());
    return failed ("factory kit not found (looked for " + looked.joinIntoString (", ") + "); pass --kit or --folder");
}
