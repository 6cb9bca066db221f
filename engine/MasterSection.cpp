/*
 * Gain comes first, then the optional clip, then the peak measurement, so the returned levels
 * describe the samples as they leave this stage.
 */
#include "MasterSection.h"

#include <cmath>

MasterSection::Levels MasterSection::process (juce::AudioBuffer<float>& main, const Settings& settings) noexcept
{
    const int numChannels = main.getNumChannels();
    const int numSamples = main.getNumSamples();

    // Pan -1 to +1 becomes 0 to a quarter turn, so the squares of cosine and sine add up to 1: at
    // pan 0 both sides get about 0.707 times the volume.
    const float angle = (settings.pan + 1.0f) * 0.5f * 1.5707964f;

    if (numChannels >= 2)
    {
        main.applyGain (0, 0, numSamples, std::cos (angle) * settings.volume);
        main.applyGain (1, 0, numSamples, std::sin (angle) * settings.volume);
    }
    else if (numChannels == 1)
    {
        main.applyGain (0, 0, numSamples, settings.volume);
    }

    if (settings.limiterEnabled)
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clip (main.getWritePointer (ch), main.getReadPointer (ch), -1.0f, 1.0f, numSamples);

    Levels levels;
    if (numChannels >= 1 && numSamples > 0)
        levels.left = main.getMagnitude (0, 0, numSamples);
    if (numChannels >= 2 && numSamples > 0)
        levels.right = main.getMagnitude (1, 0, numSamples);
    return levels;
}
