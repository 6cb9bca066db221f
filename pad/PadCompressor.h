#pragma once

// A stereo peak compressor with the curve and ballistics of juce::dsp::Compressor: a peak
// follower with separate attack and release, and above the threshold a gain of
// (envelope / threshold)^(1 / ratio - 1). Each channel follows its own envelope. It works a
// block at a time: the envelope first, then the gains in one pass the compiler vectorises.
class PadCompressor
{
public:
    PadCompressor();

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Cheap when nothing changed: the coefficients are remade only for new values.
    void setParameters (float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;

    // Frames [0, numSamples) of both channels, in place.
    void process (float* left, float* right, int numSamples) noexcept;

private:
    void update() noexcept;
    void applyGains (float* data, const float* levels, int numSamples) const noexcept;

    double sampleRate = 44100.0;
    float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 1.0f, releaseMs = 100.0f;

    float threshold = 1.0f, thresholdInverse = 1.0f, gainExponent = 0.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    float envelope[2] {};
};
