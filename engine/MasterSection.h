#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The main pair's last stage: volume, pan (constant power or balance), optional clip to +-1, peak metering.
class MasterSection
{
public:
    struct Settings
    {
        float volume = 1.0f;
        float pan = 0.0f; // -1 .. +1
        bool limiterEnabled = true;
        int panLaw = 0;   // 0 constant power (-3 dB each side at the centre); 1 balance (unity at the centre)
    };

    struct Levels
    {
        float left = 0.0f, right = 0.0f;
    };

    // In place on a buffer of 0, 1 or 2 channels; returns the peaks after gain and clip.
    static Levels process (juce::AudioBuffer<float>& main, const Settings& settings) noexcept;
};
