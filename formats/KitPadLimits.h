#pragma once

#include "kit/KitDescription.h"

// The range of every pad setting the kit readers write. Foreign kits hold what their own players
// accept (a Hydrogen release of 100000 frames, an SFZ tune of 2400 cents): each reader holds its
// values to what a pad plays, so a description from a stranger's file is always playable.
class KitPadLimits
{
public:
    static constexpr float maxVolume = 4.0f;    // gain
    static constexpr float maxPitch = 24.0f;    // semitones either way
    static constexpr float maxAttack = 1.0f;    // seconds
    static constexpr float maxDecay = 2.0f;     // seconds
    static constexpr float maxRelease = 2.0f;   // seconds
    static constexpr float minSampleGainDb = -60.0f;
    static constexpr float maxSampleGainDb = 24.0f;
    static constexpr int maxVoices = 16;
    static constexpr int maxOutputBus = 6;
    static constexpr int maxChokeGroup = 127;
    static constexpr int maxPads = 64;

    // Holds every setting and every layer's values to its range (non-finite values take the
    // defaults); a layer's low end never lies above its high end.
    static void holdToRange (KitPadDescription& pad);

    // True when every setting of the pad is already in range (what the fuzzers check).
    static bool isInRange (const KitPadDescription& pad);
};
