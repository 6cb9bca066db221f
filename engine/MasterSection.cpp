#include "MasterSection.h"

#include <algorithm>
#include <cmath>

MasterSection::Levels MasterSection::process (juce::AudioBuffer<float>& main, const Settings& settings) noexcept
{
    const int numChannels = main.getNumChannels();
    const int numSamples = main.getNumSamples();

    if (numChannels >= 2)
    {
        float left, right;
        if (settings.panLaw == 1)
        {
            left = 1.0f - std::clamp (settings.pan, 0.0f, 1.0f);
            right = 1.0f + std::clamp (settings.pan, -1.0f, 0.0f);
        }
        else
        {
            const float angle = (settings.pan + 1.0f) * 0.5f * 1.5707964f;
            left = std::cos (angle);
            right = std::sin (angle);
        }
        main.applyGain (0, 0, numSamples, left * settings.volume);
        main.applyGain (1, 0, numSamples, right * settings.volume);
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
