#include "SampleSetLoader.h"

#include "AudioFileTypes.h"

namespace
{
    struct LevelRange
    {
        const char* name;
        float low, high;
    };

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

juce::String SampleSetLoader::levelOfFile (const juce::File& file)
{
    const auto tokens = juce::StringArray::fromTokens (file.getFileNameWithoutExtension(), "_", "");

    for (const auto& token : tokens)
        if (findLevel (token) != nullptr)
            return token;

    return "FF";
}

SampleSet::Ptr SampleSetLoader::fromFile (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    return ofOneSample (LoadedSample::decode (file, formatManager));
}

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

SampleSet::Ptr SampleSetLoader::fromFolder (const juce::File& folder, juce::AudioFormatManager& formatManager)
{
    if (! folder.isDirectory())
        return nullptr;

    juce::StringArray groupLevels;
    juce::Array<juce::Array<juce::File>> groups;

    for (const auto& file : audioFilesIn (folder))
    {
        const auto level = levelOfFile (file);
        auto index = groupLevels.indexOf (level);

        if (index < 0)
        {
            index = groupLevels.size();
            groupLevels.add (level);
            groups.add ({});
        }

        groups.getReference (index).add (file);
    }

    // Only unmarked (or all "FF") files: one layer that answers every velocity.
    const bool singleFullRangeLayer = groups.size() == 1 && groupLevels[0] == "FF";

    SampleSet::Ptr set (new SampleSet());

    for (int g = 0; g < groups.size(); ++g)
    {
        const auto& level = groupLevels[g];
        auto layer = std::make_unique<SampleLayer> (singleFullRangeLayer ? 0.0f : velocityLowForLevel (level),
                                                    singleFullRangeLayer ? 1.0f : velocityHighForLevel (level));

        for (const auto& file : groups.getReference (g))
            if (auto sample = LoadedSample::decode (file, formatManager))
                layer->samples.add (sample);

        if (! layer->samples.isEmpty())
            set->layers.add (layer.release());
    }

    if (set->layers.isEmpty())
        return nullptr;

    set->sortLayersByVelocity();
    return set;
}
