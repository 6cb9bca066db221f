#pragma once

#include "SampleSet.h"

#include "kit/KitDescription.h"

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

    // Null when no registered format can decode the file. Both bring each sample to `rate` as
    // it is read (0: each keeps its own; see LoadedSample::decode).
    static SampleSet::Ptr fromFile (const juce::File& file, juce::AudioFormatManager& formatManager, double rate = 0.0);

    // One layer for every velocity, holding `sample`; null when the sample is.
    static SampleSet::Ptr ofOneSample (LoadedSample::Ptr sample);

    // Null when the path is not a folder or none of its audio files decodes.
    static SampleSet::Ptr fromFolder (const juce::File& folder, juce::AudioFormatManager& formatManager, double rate = 0.0);

    // The layers a folder's level words make, in ascending velocity order, before anything is
    // decoded; empty when the path is not a folder or holds no audio file.
    static std::vector<KitLayerDescription> layersOfFolder (const juce::File& folder);

    // The set of the given layers, taking their samples, in order, from `decoded` (one entry per
    // sample of every layer; null for a sample that did not decode). Layers left without a
    // sample are dropped; null when none is left.
    static SampleSet::Ptr assemble (const std::vector<KitLayerDescription>& layers,
                                    const juce::ReferenceCountedArray<LoadedSample>& decoded);

    // The folder's audio files (not recursive, hidden included), sorted by path ignoring case.
    static juce::Array<juce::File> audioFilesIn (const juce::File& folder);
};
