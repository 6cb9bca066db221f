#pragma once

#include "pad/LoadedSample.h"

// How loud a sample plays at its loudest, for drawings that scale a sample's outline to fill its
// area whatever its level and say the level in words.
class SampleLevel
{
public:
    // The largest magnitude of any channel over the playing range, times the kit's gain for the sample.
    static float peakOf (const LoadedSample& sample);

    // The drawing's scale: 1 / peak, for an audible peak (else 1: silence stays flat).
    static float fillScale (float peak);

    // e.g. "-29 dB", "0 dB"; "silent" for no level.
    static juce::String text (float peak);
};
