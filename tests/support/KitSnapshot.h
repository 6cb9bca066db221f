#pragma once

#include "engine/KovaltoProcessor.h"

// A readable text of everything a kit operation may change: numPads, the master settings and every
// field of all 64 pads, with their samples. Comparing two snapshots shows exactly what changed.
namespace fixtures
{
    enum class SampleIdentity
    {
        pathAndShape, // where the samples came from and how they are laid out
        exactObjects  // additionally which loaded objects: tells "untouched" from "loaded again"
    };

    juce::String describePad (const DrumPad& pad, SampleIdentity identity = SampleIdentity::pathAndShape);
    juce::String describeKit (const KovaltoProcessor& processor, SampleIdentity identity = SampleIdentity::pathAndShape);

    // Every setting a distinct value different from its default, derived from `seed` (0..19),
    // apart from the output bus and voice count.
    KitPadDescription padWithEverySetting (int seed);

    // The same settings on a pad.
    void setEverySetting (DrumPad& pad, int seed);

    // A plug-in state chunk holding the XML text.
    juce::MemoryBlock chunkFromText (const juce::String& xmlText);
}
