#include "StreamingResampler.h"

#include <soxr.h>

#include <dlfcn.h>

#include <cmath>
#include <limits>
#include <new>

namespace
{
    // Debian's libsoxr brings in libgomp, which allocates its settings when it is loaded and never
    // frees them: each time a host unloaded the plug-in they would be lost. Holding one more
    // reference keeps it loaded, once, for the life of the process.
    [[maybe_unused]] void* const openMpKeptLoaded = dlopen ("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD);

    bool usableRate (double rate) noexcept
    {
        return std::isfinite (rate) && rate >= 1000.0 && rate <= 1.0e6;
    }
}

bool StreamingResampler::converts (double fromRate, double toRate) noexcept
{
    return fromRate != toRate && usableRate (fromRate) && usableRate (toRate);
}

StreamingResampler::StreamingResampler (int channels, double fromRate, double toRate, size_t inputFrames, Quality quality)
    : outputFrames (convertedLength (inputFrames, fromRate, toRate)),
      in ((size_t) juce::jmax (0, channels)),
      out ((size_t) juce::jmax (0, channels))
{
    // An audio buffer holds at most an int's worth of frames.
    if (outputFrames > (size_t) std::numeric_limits<int>::max())
        throw std::bad_alloc();

    // Zeroed by the allocator, so a resampler that fails leaves silence.
    output.setSize (channels, (int) juce::jmax ((size_t) 1, outputFrames), false, true);

    if (channels == 0 || inputFrames == 0 || ! converts (fromRate, toRate))
        return;

    // Only a bad parameter fails here, and every one is checked above; keep silence then.
    resampler = createHighQuality (channels, fromRate, toRate, quality);
}

soxr* StreamingResampler::createHighQuality (int channels, double fromRate, double toRate, Quality wanted)
{
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    auto quality = soxr_quality_spec (wanted == Quality::widePassband ? SOXR_VHQ : SOXR_HQ, 0);
    if (wanted == Quality::widePassband)
        quality.passband_end = 0.97;
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    auto* created = soxr_create (fromRate, toRate, (unsigned) channels, &error, &io, &quality, &runtime);

    if (error != nullptr)
    {
        soxr_delete (created);
        return nullptr;
    }
    return created;
}

size_t StreamingResampler::convertedLength (size_t inputFrames, double fromRate, double toRate) noexcept
{
    return converts (fromRate, toRate) ? (size_t) std::ceil ((double) inputFrames * toRate / fromRate) : inputFrames;
}

StreamingResampler::~StreamingResampler()
{
    if (resampler != nullptr)
        soxr_delete (resampler);
}

void StreamingResampler::pointOutputAt (size_t frame)
{
    for (size_t c = 0; c < out.size(); ++c)
        out[c] = output.getWritePointer ((int) c) + frame;
}

void StreamingResampler::push (const float* const* channelData, size_t frames)
{
    size_t consumed = 0;

    while (resampler != nullptr && ! failed && consumed < frames && produced < outputFrames)
    {
        for (size_t c = 0; c < in.size(); ++c)
            in[c] = channelData[c] + consumed;
        pointOutputAt (produced);

        size_t taken = 0, written = 0;
        failed = soxr_process (resampler, in.data(), frames - consumed, &taken, out.data(), outputFrames - produced, &written) != nullptr;
        consumed += taken;
        produced += written;

        if (taken == 0 && written == 0)
            break; // stuck: nothing more comes
    }
}

juce::AudioBuffer<float> StreamingResampler::finish()
{
    if (resampler == nullptr)
        return std::move (output);

    // No input left: a null input asks for what the filter still holds.
    while (! failed && produced < outputFrames)
    {
        pointOutputAt (produced);
        size_t written = 0;
        failed = soxr_process (resampler, nullptr, 0, nullptr, out.data(), outputFrames - produced, &written) != nullptr;
        produced += written;

        if (written == 0)
            break; // flushed
    }

    soxr_delete (resampler);
    resampler = nullptr;

    if (failed)
        output.clear();
    else if (produced < outputFrames) // a frame or so short: keep the memory rather than copy it all
        output.setSize (output.getNumChannels(), (int) juce::jmax ((size_t) 1, produced), true, false, true);

    return std::move (output);
}
