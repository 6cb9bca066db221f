#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

struct soxr;

// One signal brought from one rate to another by libsoxr's high-quality recipe (linear phase,
// 20-bit precision, passband flat to 91% of the lower Nyquist frequency), fed in pieces as it
// is read, into one buffer sized for the whole of it. Where the pieces come from (a buffer, a
// file as it decodes) makes no difference to the result.
class StreamingResampler
{
public:
    enum class Quality
    {
        high,
        // For a pitched copy played in place of the interpolator: linear phase, 28-bit precision
        // and a passband flat to 97% of the lower Nyquist frequency, so that a sample pitched down
        // keeps its top octave and one pitched up folds nothing back.
        widePassband
    };

    // True when a signal at `fromRate` can and must be converted to play at `toRate`.
    static bool converts (double fromRate, double toRate) noexcept;

    // For `inputFrames` frames of `channels` channels. The output buffer is made here: throws
    // std::bad_alloc when it cannot be held.
    StreamingResampler (int channels, double fromRate, double toRate, size_t inputFrames, Quality quality = Quality::high);
    ~StreamingResampler();

    // The signal's next `frames` frames, from `channelData` (one pointer per channel). Feed at
    // most 65536 frames at a time: given more at once, libsoxr grows a buffer of its own step by
    // step, which takes minutes for a long file.
    void push (const float* const* channelData, size_t frames);

    // The signal converted, its length scaled by toRate / fromRate; silence if the resampler
    // failed. Call once, after the last push.
    juce::AudioBuffer<float> finish();

    static constexpr size_t largestPiece = 65536;

    // The length of `inputFrames` frames converted: what finish() is sized for.
    static size_t convertedLength (size_t inputFrames, double fromRate, double toRate) noexcept;

    // libsoxr set up with the recipe above, or null on a bad parameter; the caller deletes it
    // (soxr_delete). For a converter that hands out its output as it comes (StreamedFileSource).
    static soxr* createHighQuality (int channels, double fromRate, double toRate, Quality quality = Quality::high);

private:
    soxr* resampler = nullptr;
    juce::AudioBuffer<float> output;
    size_t outputFrames = 0, produced = 0;
    bool failed = false;
    std::vector<const float*> in;
    std::vector<float*> out;

    void pointOutputAt (size_t frame);

    JUCE_DECLARE_NON_COPYABLE (StreamingResampler)
};
