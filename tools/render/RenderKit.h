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
        juce::StringArray notices; // no fault, e.g. where an archive was installed
        juce::File source;      // the kit file or folder used
    };

    // A .h2drumkit is unpacked into `kitsFolder`.
    static Loaded load (KovaltoProcessor& processor, const RenderSettings& settings, const juce::File& executable,
                        const juce::File& kitsFolder);

    // Where the factory kit file is looked for, in order.
    static juce::Array<juce::File> factoryKitCandidates (const juce::File& executable);

    static int countPadsWithSamples (const KovaltoProcessor& processor);
};
