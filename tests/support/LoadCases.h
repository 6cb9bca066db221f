#pragma once

#include "kit/KitDescription.h"

#include <juce_core/juce_core.h>

// Kits on disk for the load table: a kit in use, and a kit to load over it whose files are all
// there, some missing or undecodable, none decodable, or that is not a kit at all.
namespace fixtures
{
    enum class LoadCase
    {
        unreadableKitFile,
        noSampleDecodes,
        someSamplesMissing,
        allSamplesPresent
    };

    struct LoadCaseKit
    {
        LoadCase which;
        juce::String name;
        juce::File file;
        bool loads;                  // the load succeeds
        std::vector<bool> padMarked; // per pad, when it loads
    };

    static constexpr int loadCasePads = 4;

    // The kit file for `which` under `folder` (the kit's samples beside it: each pad a constant
    // of its own value, 0.6 and up); its pads are named "New n".
    LoadCaseKit writeLoadCase (const juce::File& folder, LoadCase which);

    // Every case, in the order above.
    std::vector<LoadCaseKit> writeEveryLoadCase (const juce::File& folder);

    // A kit of loadCasePads pads named "Old n" playing constants 0.1, 0.2, ... written under `folder`.
    KitDescription oldKit (const juce::File& folder);
}
