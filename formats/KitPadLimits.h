#pragma once

#include "kit/KitDescription.h"
#include "kit/PadSettingRanges.h"

// What the kit readers of other players' formats hold their pads to. Foreign kits hold what their
// own players accept (a Hydrogen release of 100000 frames, an SFZ tune of 2400 cents): each reader
// holds its values to the ranges every stored setting has (PadSettingRanges.h), and to the MIDI
// note range, so a description from a stranger's file is always playable.
class KitPadLimits
{
public:
    static constexpr float minSampleGainDb = PadSettingRanges::sampleGainDb.minimum;
    static constexpr float maxSampleGainDb = PadSettingRanges::sampleGainDb.maximum;
    static constexpr int maxPads = KitDescription::maxPads;

    // Holds every setting and every layer's values to its range (non-finite values take the
    // defaults); a layer's low end never lies above its high end.
    static void holdToRange (KitPadDescription& pad);

    // True when every setting of the pad is already in range (what the fuzzers check).
    static bool isInRange (const KitPadDescription& pad);
};
