#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// The stereo room of juce::Reverb (eight damped combs in parallel, then four all-passes in
// series, per channel, with the same tunings, gains and 10 ms parameter smoothing), computed in
// runs between the delay lines' wrap points instead of wrapping every line on every sample.
class PadReverb
{
public:
    PadReverb();

    // Message thread: sizes the delay lines for the rate and clears them.
    void prepare (double sampleRate);
    void reset() noexcept;

    void setParameters (const juce::Reverb::Parameters& parameters) noexcept;

    // Frames [0, numSamples) of both channels, in place.
    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8, numAllPasses = 4;
    static constexpr int maxRun = 256;

    struct DelayLine
    {
        std::vector<float> buffer;
        int index = 0;

        void resize (int size);
        int framesBeforeWrap() const noexcept { return (int) buffer.size() - index; }
        float* here() noexcept { return buffer.data() + index; }
        void advance (int frames) noexcept;
    };

    struct Channel
    {
        std::array<DelayLine, numCombs> combs;
        std::array<float, numCombs> combLowPass {};
        std::array<DelayLine, numAllPasses> allPasses;
    };

    struct Run
    {
        float damping[maxRun], feedback[maxRun], dry[maxRun], wet1[maxRun], wet2[maxRun];
    };

    int framesBeforeAnyWrap() const noexcept;
    void fillParameters (Run& run, int numSamples) noexcept;
    static void renderChannel (Channel& channel, const float* input, const Run& run, float* wet, int numSamples) noexcept;

    std::array<Channel, 2> channels;
    float inputGain = 0.015f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE (PadReverb)
};
