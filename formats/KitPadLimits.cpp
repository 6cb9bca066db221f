#include "KitPadLimits.h"

#include <cmath>

namespace
{
    float limit (float value, float low, float high, float fallback)
    {
        return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
    }

    bool within (float value, float low, float high)
    {
        return std::isfinite (value) && low <= value && value <= high;
    }
}

void KitPadLimits::holdToRange (KitPadDescription& pad)
{
    const KitPadDescription fresh;

    pad.midiNote = juce::jlimit (0, 127, pad.midiNote);
    pad.volume = limit (pad.volume, 0.0f, maxVolume, fresh.volume);
    pad.pan = limit (pad.pan, -1.0f, 1.0f, fresh.pan);
    pad.pitch = limit (pad.pitch, -maxPitch, maxPitch, fresh.pitch);
    pad.chokeGroup = pad.chokeGroup < 0 ? -1 : juce::jmin (pad.chokeGroup, maxChokeGroup);
    pad.outputBus = juce::jlimit (0, maxOutputBus, pad.outputBus);
    pad.voices = juce::jlimit (1, maxVoices, pad.voices);
    pad.attack = limit (pad.attack, 0.0f, maxAttack, fresh.attack);
    pad.decay = limit (pad.decay, 0.0f, maxDecay, fresh.decay);
    pad.sustain = limit (pad.sustain, 0.0f, 1.0f, fresh.sustain);
    pad.release = limit (pad.release, 0.0f, maxRelease, fresh.release);

    for (auto& layer : pad.sample.layers)
    {
        layer.velocityLow = limit (layer.velocityLow, 0.0f, 1.0f, 0.0f);
        layer.velocityHigh = limit (layer.velocityHigh, layer.velocityLow, 1.0f, 1.0f);

        for (auto& sample : layer.samples)
        {
            sample.gainDb = limit (sample.gainDb, minSampleGainDb, maxSampleGainDb, 0.0f);
            sample.pitchSemitones = limit (sample.pitchSemitones, -maxPitch, maxPitch, 0.0f);
        }
    }
}

bool KitPadLimits::isInRange (const KitPadDescription& pad)
{
    bool inRange = pad.midiNote >= 0 && pad.midiNote <= 127
                && within (pad.volume, 0.0f, maxVolume) && within (pad.pan, -1.0f, 1.0f)
                && within (pad.pitch, -maxPitch, maxPitch) && pad.chokeGroup >= -1 && pad.chokeGroup <= maxChokeGroup
                && pad.outputBus >= 0 && pad.outputBus <= maxOutputBus && pad.voices >= 1 && pad.voices <= maxVoices
                && within (pad.attack, 0.0f, maxAttack) && within (pad.decay, 0.0f, maxDecay)
                && within (pad.sustain, 0.0f, 1.0f) && within (pad.release, 0.0f, maxRelease);

    for (const auto& layer : pad.sample.layers)
    {
        inRange = inRange && within (layer.velocityLow, 0.0f, 1.0f) && within (layer.velocityHigh, layer.velocityLow, 1.0f);

        for (const auto& sample : layer.samples)
            inRange = inRange && within (sample.gainDb, minSampleGainDb, maxSampleGainDb)
                   && within (sample.pitchSemitones, -maxPitch, maxPitch);
    }

    return inRange;
}
