#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The master strip's last stage: volume and pan (constant power or balance) on the main pair, an optional clip
// to +-1 and peak metering there, and, with volumeOnEveryBus, the volume on the auxiliary pairs
// too. Changes of volume and pan ramp over SettingRamp::seconds from the block they arrive in;
// the first block after construction or prepare() starts on its settings.
class MasterSection
{
public:
    struct Settings
    {
        float volume = 1.0f;
        float pan = 0.0f; // -1 .. +1
        bool limiterEnabled = true;
        bool volumeOnEveryBus = false;
        int panLaw = 0; // see PanLaw
    };

    struct Levels
    {
        float left = 0.0f, right = 0.0f;
    };

    void prepare (double sampleRate) noexcept;

    // In place on `buffer`: channels 0 and 1 are the main pair (a single channel is a mono main),
    // any further ones the auxiliary pairs. Returns the main pair's peaks after gain and clip.
    Levels process (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept;

private:
    void follow (juce::SmoothedValue<float>& ramp, float target) noexcept;
    void applyToAuxiliaryChannels (juce::AudioBuffer<float>& buffer) noexcept;

    juce::SmoothedValue<float> leftGain { 1.0f }, rightGain { 1.0f }, auxiliaryGain { 1.0f };
    bool started = false;
};
