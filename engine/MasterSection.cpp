/*
 * Applies master volume and pan to the first two channels and an optional volume to those after
 * them, then clips and meters the first two alone. prepare must come before process, which
 * retargets three gain ramps once a block and advances each by the block's length even when its
 * channels are absent.
 */
#include "MasterSection.h"

#include "pad/PanLaw.h"
#include "pad/SettingRamp.h"

#include <algorithm>
#include <cmath>

void MasterSection::prepare (double sampleRate) noexcept
{
    for (auto* ramp : { &leftGain, &rightGain, &auxiliaryGain })
        ramp->reset (sampleRate, SettingRamp::seconds);
    started = false;
}

void MasterSection::follow (juce::SmoothedValue<float>& ramp, float target) noexcept
{
    // The first block after prepare starts at its target gains; later blocks glide to theirs, so a
    // moved control does not click.
    if (started)
        ramp.setTargetValue (target);
    else
        ramp.setCurrentAndTargetValue (target);
}

MasterSection::Levels MasterSection::process (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const int mainChannels = std::min (numChannels, 2);

    const auto [left, right] = PanLaw::gains (settings.pan, settings.panLaw);
    // Mono ignores pan: at volume 0.5 its gain is 0.5 wherever pan stands.
    follow (leftGain, mainChannels == 2 ? left * settings.volume : settings.volume);
    follow (rightGain, right * settings.volume);
    follow (auxiliaryGain, settings.volumeOnEveryBus ? settings.volume : 1.0f);
    // Set after all three calls, or the remaining ramps would glide in from their reset values.
    started = true;

    if (mainChannels >= 1)
        leftGain.applyGain (buffer.getWritePointer (0), numSamples);
    else
        leftGain.skip (numSamples);

    if (mainChannels == 2)
        rightGain.applyGain (buffer.getWritePointer (1), numSamples);
    else
        rightGain.skip (numSamples);

    applyToAuxiliaryChannels (buffer);

    // A hard clip after the gains: 1.5 becomes 1.0, so the peaks measured below then stay within
    // 1.0.
    if (settings.limiterEnabled)
        for (int ch = 0; ch < mainChannels; ++ch)
            juce::FloatVectorOperations::clip (buffer.getWritePointer (ch), buffer.getReadPointer (ch), -1.0f, 1.0f, numSamples);

    Levels levels;
    if (mainChannels >= 1 && numSamples > 0)
        levels.left = buffer.getMagnitude (0, 0, numSamples);
    if (mainChannels >= 2 && numSamples > 0)
        levels.right = buffer.getMagnitude (1, 0, numSamples);
    return levels;
}

void MasterSection::applyToAuxiliaryChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels <= 2 || (! auxiliaryGain.isSmoothing() && auxiliaryGain.getTargetValue() == 1.0f))
    {
        auxiliaryGain.skip (numSamples);
        return;
    }

    auto* const* channels = buffer.getArrayOfWritePointers();

    if (! auxiliaryGain.isSmoothing())
    {
        for (int ch = 2; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (channels[ch], auxiliaryGain.getTargetValue(), numSamples);
        return;
    }

    // One ramp for every auxiliary channel, frame by frame.
    for (int i = 0; i < numSamples; ++i)
    {
        // Drawn once per frame because each call advances the ramp; drawing per channel would give
        // channels different gains.
        const float gain = auxiliaryGain.getNextValue();
        for (int ch = 2; ch < numChannels; ++ch)
            channels[ch][i] *= gain;
    }
}
