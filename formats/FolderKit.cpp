#include "FolderKit.h"

#include "NameWords.h"

#include "pad/SampleSetLoader.h"

#include <algorithm>
#include <vector>

namespace
{
    struct FolderKeywordEntry
    {
        const char* keyword; // lower case; a space separates words
        int padIndex;
    };

    constexpr FolderKeywordEntry folderKeywords[] = {
        { "kick", 0 }, { "bass", 0 }, { "bd", 0 },
        { "snare", 1 }, { "sn", 1 }, { "sd", 1 },
        { "closedhihat", 2 }, { "closedhi", 2 }, { "chh", 2 }, { "ch hat", 2 }, { "hihat", 2 },
        { "openhihat", 3 }, { "openhi", 3 }, { "ohh", 3 }, { "oh hat", 3 },
        { "lowtom", 4 }, { "low tom", 4 }, { "lt", 4 },
        { "midtom", 5 }, { "mid tom", 5 }, { "mt", 5 },
        { "hitom", 6 }, { "hi tom", 6 }, { "ht", 6 },
        { "crash", 7 },
        { "ride", 8 },
        { "clap", 9 },
        { "cowbell", 10 }, { "bell", 10 },
        { "rimshot", 11 }, { "rim", 11 },
    };

    struct Keyword
    {
        juce::String letters; // the keyword without its spaces
        int padIndex;
    };

    // Longest first, so "openhihat" is found before "hihat" and "cowbell" before "bell"; words of
    // the same length keep the table's order ("ride" before "bell" in "Ride Bell").
    const std::vector<Keyword>& keywordsLongestFirst()
    {
        static const auto keywords = [] {
            std::vector<Keyword> list;
            for (const auto& entry : folderKeywords)
                list.push_back ({ juce::String (entry.keyword).removeCharacters (" "), entry.padIndex });

            std::stable_sort (list.begin(), list.end(), [] (const Keyword& a, const Keyword& b) {
                return a.letters.length() > b.letters.length();
            });
            return list;
        }();
        return keywords;
    }

    // True when some run of consecutive words spells the keyword, so "Low_Tom", "LowTom" and
    // "lowtom" all hold "low tom", but "Light" does not hold "lt".
    bool wordsSpell (const juce::StringArray& words, const juce::String& letters)
    {
        for (int first = 0; first < words.size(); ++first)
        {
            juce::String run;

            for (int last = first; last < words.size() && run.length() < letters.length(); ++last)
            {
                run += words[last];
                if (run == letters)
                    return true;
            }
        }

        return false;
    }
}

int FolderKit::padIndexForFile (const juce::File& file)
{
    const auto words = NameWords::of (file.getFileNameWithoutExtension());

    for (const auto& keyword : keywordsLongestFirst())
        if (wordsSpell (words, keyword.letters))
            return keyword.padIndex;

    return -1;
}

KitReadResult FolderKit::read (const juce::File& folder, const KitDescription& current)
{
    if (! folder.isDirectory())
        return KitReadResult::failure (folder.getFullPathName() + " is not a folder.");

    const auto files = SampleSetLoader::audioFilesIn (folder); // sorted by path, ignoring case

    if (files.isEmpty())
        return KitReadResult::failure (folder.getFullPathName() + " holds no audio files.");

    KitReadResult result;
    auto& kit = result.kit;
    kit = current;

    const int numPads = juce::jlimit (0, juce::jmin (KitDescription::maxPads, (int) kit.pads.size()), kit.numPads);

    // A pad counts as filled once a file was meant for it, even if that file fails to decode.
    std::vector<bool> filled ((size_t) numPads, false);

    auto assign = [&] (int pad, const juce::File& file) {
        filled[(size_t) pad] = true;
        kit.pads[(size_t) pad].sample = {};
        kit.pads[(size_t) pad].sample.path = file;
    };

    // First pass: instrument words onto their pads; the first file in name order wins a pad.
    for (const auto& file : files)
    {
        const int pad = padIndexForFile (file);

        if (pad >= 0 && pad < numPads && ! filled[(size_t) pad])
            assign (pad, file);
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

        assign (nextFree, file);
        ++nextFree;
    }

    return result;
}
