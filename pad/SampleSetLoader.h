#pragma once

#include "SampleSet.h"

// Builds a pad's sample set from one file (one layer for every velocity) or from a folder of
// velocity-layer files whose names carry "_"-separated level words.
class SampleSetLoader
{
public:
    // "Ghost", "PP", "P", "MP", "F", "FF": exact, case-sensitive.
    static const juce::StringArray& levelNames();

    static float velocityLowForLevel (const juce::String& level);
    static float velocityHighForLevel (const juce::String& level);

    // The first "_"-separated token of the name (without extension) that is a level word, else "FF".
    static juce::String levelOfFile (const juce::File& file);

    // Null when no registered format can decode the file.
    static SampleSet::Ptr fromFile (const juce::File& file, juce::AudioFormatManager& formatManager);

    // One layer for every velocity, holding `sample`; null when the sample is.
    static SampleSet::Ptr ofOneSample (LoadedSample::Ptr sample);

    // Null when the path is not a folder or none of its audio files decodes.
    static SampleSet::Ptr fromFolder (const juce::File& folder, juce::AudioFormatManager& formatManager);

    // The folder's audio files (not recursive, hidden included), sorted by path ignoring case.
    static juce::Array<juce::File> audioFilesIn (const juce::File& folder);
};
