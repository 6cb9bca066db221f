#include "FolderImport.h"

#include "KovaltoProcessor.h"
#include "pad/SampleSetLoader.h"

#include <vector>

namespace
{
    struct FolderKeywordEntry
    {
        const char* keyword; // lower case, matched anywhere in the lower-cased name
        int padIndex;
    };

    // Tested in this order, so longer words come before the words they contain ("ride" before
    // "bell" in "Ride Bell").
    constexpr FolderKeywordEntry folderKeywords[] = {
        { "kick", 0 }, { "bass", 0 }, { "bd", 0 },
        { "snare", 1 }, { "sn", 1 }, { "sd", 1 },
        { "closedhihat", 2 }, { "closedhi", 2 }, { "chh", 2 }, { "ch hat", 2 },
        { "openhihat", 3 }, { "openhi", 3 }, { "ohh", 3 }, { "oh hat", 3 },
        { "lowtom", 4 }, { "low tom", 4 }, { "lt", 4 },
        { "midtom", 5 }, { "mid tom", 5 }, { "mt", 5 },
        { "hitom", 6 }, { "hi tom", 6 }, { "ht", 6 },
        { "crash", 7 },
        { "ride", 8 },
        { "clap", 9 },
        { "cowbell", 10 }, { "bell", 10 },
        { "rim", 11 },
    };
}

int FolderImport::padIndexForFile (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension().toLowerCase();

    for (const auto& entry : folderKeywords)
        if (name.contains (entry.keyword))
            return entry.padIndex;

    return -1;
}

bool FolderImport::loadKitFromFolder (KovaltoProcessor& processor, const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    const int numPads = processor.getNumPads();
    const auto files = SampleSetLoader::audioFilesIn (folder); // sorted by path, ignoring case

    // A pad counts as filled once a file was meant for it, even if that file fails to decode.
    std::vector<bool> filled ((size_t) numPads, false);
    bool loadedAny = false;

    auto load = [&] (int pad, const juce::File& file) {
        filled[(size_t) pad] = true;
        loadedAny = processor.pads[(size_t) pad].loadSample (file, processor.formatManager) || loadedAny;
    };

    // First pass: instrument words onto their pads; the first file in name order wins a pad.
    for (const auto& file : files)
    {
        const int pad = padIndexForFile (file);

        if (pad >= 0 && pad < numPads && ! filled[(size_t) pad])
            load (pad, file);
    }

    // Second pass: files without a usable instrument word fill the lowest free pads.
    int nextFree = 0;

    for (const auto& file : files)
    {
        const int pad = padIndexForFile (file);

        if (pad >= 0 && pad < numPads)
            continue;

        while (nextFree < numPads && filled[(size_t) nextFree])
            ++nextFree;

        if (nextFree >= numPads)
            break;

        load (nextFree, file);
        ++nextFree;
    }

    return loadedAny;
}
