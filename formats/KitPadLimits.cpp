/*
 * Corrects a pad in place, and checks one by correcting a copy and comparing, so the check follows
 * the same rules as the correction.
 */
#include "KitPadLimits.h"

#include <cmath>

void KitPadLimits::holdToRange (KitPadDescription& pad)
{
    // Infinities are damage here, not an extreme setting.
    for (auto* value : { &pad.volume, &pad.pan, &pad.pitch, &pad.attack, &pad.decay, &pad.sustain, &pad.release })
        if (! std::isfinite (*value))
            *value = std::nanf ("");

    pad.holdToRanges();
    pad.midiNote = juce::jlimit (0, 127, pad.midiNote);

    // Comes after the clamping, when the low end is final: 0.8 to 0.3 becomes 0.8 to 0.8.
    for (auto& layer : pad.sample.layers)
        layer.velocityHigh = juce::jmax (layer.velocityLow, layer.velocityHigh);
}

bool KitPadLimits::isInRange (const KitPadDescription& pad)
{
    auto held = pad;
    holdToRange (held);
    return held == pad;
}
