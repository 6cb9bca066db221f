#pragma once

#include "RenderSettings.h"

class KovaltoProcessor;

// Fills the processor with the kit a render asks for: a kit file, a folder of samples, or the
// factory kit (beside the program in a build tree, else where an installation or scripts/run.sh
// put it).
class RenderKit
{
public:
    struct Loaded
    {
        juce::Result result = juce::Result::ok();
        juce::String warning;   // e.g. a kit whose samples are all missing
        juce::File source;      // the kit file or folder used
    };

    static Loaded load (KovaltoProcessor& processor, const RenderSettings& settings, const juce::File& executable);

    // Where the factory kit file is looked for, in order.
    static juce::Array<juce::File> factoryKitCandidates (const juce::File& executable);

    static int countPadsWithSamples (const KovaltoProcessor& processor);
};
