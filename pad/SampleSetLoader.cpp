/*
 * Turns audio files into a SampleSet in two stages: layersOfFolder groups a folder's files into
 * layer descriptions by the level word in each name, and assemble joins those descriptions with
 * the decoded samples. The two are matched by position alone, so the decoded list must follow the
 * order of the descriptions and keep a null entry for each file that failed. A single file skips
 * the grouping and becomes one layer over the whole velocity range.
 */
#include "SampleSetLoader.h"

#include "AudioFileTypes.h"

namespace
{
    struct LevelRange
    {
        const char* name;
        float low, high;
    };

    // Each range starts where the one before it ends, so together they cover 0 to 1 without a gap.
    // The words are listed again in levelNames, and the two lists have to be changed together.
    constexpr LevelRange levelRanges[] = {
        { "Ghost", 0.0f, 0.05f },
        { "PP", 0.05f, 0.15f },
        { "P", 0.15f, 0.35f },
        { "MP", 0.35f, 0.55f },
        { "F", 0.55f, 0.8f },
        { "FF", 0.8f, 1.0f },
    };

    const LevelRange* findLevel (const juce::String& level)
    {
        for (const auto& range : levelRanges)
            if (level == range.name)
                return &range;

        return nullptr;
    }

    // Paths that differ only in case compare as equal and keep the order they were listed in.
    void sortByPathIgnoringCase (juce::Array<juce::File>& files)
    {
        std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
        });
    }

}

const juce::StringArray& SampleSetLoader::levelNames()
{
    static const juce::StringArray names { "Ghost", "PP", "P", "MP", "F", "FF" };
    return names;
}

// An unknown word gives 0 here and 1 from velocityHighForLevel, so together they describe a layer
// over the whole range.
float SampleSetLoader::velocityLowForLevel (const juce::String& level)
{
    const auto* range = findLevel (level);
    return range != nullptr ? range->low : 0.0f;
}

float SampleSetLoader::velocityHighForLevel (const juce::String& level)
{
    const auto* range = findLevel (level);
    return range != nullptr ? range->high : 1.0f;
}

// "Snare_MP_01.wav" splits into Snare, MP and 01 and gives "MP". "Snare_mp.wav" gives "FF",
// because the words are matched with their case.
juce::String SampleSetLoader::levelOfFile (const juce::File& file)
{
    const auto tokens = juce::StringArray::fromTokens (file.getFileNameWithoutExtension(), "_", "");

    for (const auto& token : tokens)
        if (findLevel (token) != nullptr)
            return token;

    return "FF";
}

SampleSet::Ptr SampleSetLoader::fromFile (const juce::File& file, juce::AudioFormatManager& formatManager, double rate)
{
    return ofOneSample (LoadedSample::decode (file, formatManager, rate));
}

// Passes a failed decode on as null, so fromFile needs no check of its own.
SampleSet::Ptr SampleSetLoader::ofOneSample (LoadedSample::Ptr sample)
{
    if (sample == nullptr)
        return nullptr;

    SampleSet::Ptr set (new SampleSet());
    auto* layer = set->layers.add (new SampleLayer (0.0f, 1.0f));
    layer->samples.add (sample);
    return set;
}

juce::Array<juce::File> SampleSetLoader::audioFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes))
        if (hasAudioFileExtension (file))
            files.add (file);

    // Directory listings come in no particular order on Linux; name order makes round robin and
    // imports the same on every machine.
    sortByPathIgnoringCase (files);
    return files;
}

std::vector<KitLayerDescription> SampleSetLoader::layersOfFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    // groupLevels and groups grow together: the index of a word in the first is the index of its
    // layer in the second. Sorting groups at the end breaks that link, so nothing may look a layer
    // up by its word after it.
    juce::StringArray groupLevels;
    std::vector<KitLayerDescription> groups;

    for (const auto& file : audioFilesIn (folder))
    {
        const auto level = levelOfFile (file);
        auto index = groupLevels.indexOf (level);

        if (index < 0)
        {
            index = groupLevels.size();
            groupLevels.add (level);
            groups.push_back ({ velocityLowForLevel (level), velocityHighForLevel (level), {} });
        }

        groups[(size_t) index].samples.push_back ({ file });
    }

    // Only unmarked (or all "FF") files: one layer that answers every velocity.
    if (groups.size() == 1 && groupLevels[0] == "FF")
    {
        // With any other mix the ranges stay as the words give them. Files marked P and FF leave
        // 0.35 to 0.8 without a layer, and SampleSet::chooseLayer decides who answers there.
        groups[0].velocityLow = 0.0f;
        groups[0].velocityHigh = 1.0f;
    }

    std::stable_sort (groups.begin(), groups.end(), [] (const KitLayerDescription& a, const KitLayerDescription& b) {
        return a.velocityLow < b.velocityLow;
    });
    return groups;
}

SampleSet::Ptr SampleSetLoader::assemble (const std::vector<KitLayerDescription>& layers,
                                          const juce::ReferenceCountedArray<LoadedSample>& decoded)
{
    SampleSet::Ptr set (new SampleSet());
    int next = 0;

    for (const auto& description : layers)
    {
        auto layer = std::make_unique<SampleLayer> (description.velocityLow, description.velocityHigh);
        // Counts the layers kept so far, not those described, so a dropped layer leaves no hole in
        // the numbering. It has to be taken before the sort below, which loses the order of the
        // descriptions.
        layer->kitOrder = set->layers.size();
        layer->velocityCurve = description.velocityCurve;
        layer->fadeInLow = description.fadeIn.first;
        layer->fadeInHigh = description.fadeIn.second;
        layer->fadeOutLow = description.fadeOut.first;
        layer->fadeOutHigh = description.fadeOut.second;

        // next moves on for a null entry too, which keeps the later layers aligned. For layers of
        // two and one samples and decoded entries null, B, C, the first layer gets B and the
        // second gets C.
        for (size_t i = 0; i < description.samples.size(); ++i)
            if (auto* sample = decoded.getObjectPointer (next++))
                layer->samples.add (sample);

        // A layer without samples is not released to the set, and the unique_ptr frees it.
        if (! layer->samples.isEmpty())
            set->layers.add (layer.release());
    }

    if (set->layers.isEmpty())
        return nullptr;

    set->sortLayersByVelocity();
    return set;
}

SampleSet::Ptr SampleSetLoader::fromFolder (const juce::File& folder, juce::AudioFormatManager& formatManager, double rate)
{
    const auto layers = layersOfFolder (folder);
    juce::ReferenceCountedArray<LoadedSample> decoded;

    // A file that does not decode still adds its null entry, in the same nested order in which
    // assemble counts.
    for (const auto& layer : layers)
        for (const auto& sample : layer.samples)
            decoded.add (LoadedSample::decode (sample.path, formatManager, rate));

    return assemble (layers, decoded);
}
