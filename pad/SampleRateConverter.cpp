#include "SampleRateConverter.h"

#include <soxr.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

    bool needsConversion (const SampleSet& set, double rate)
    {
        for (auto* layer : set.layers)
            for (auto* sample : layer->samples)
                if (sample->sampleRate != rate)
                    return true;
        return false;
    }
}

SampleSet::Ptr SampleRateConverter::toRate (SampleSet::Ptr set, double rate)
{
    if (set == nullptr || ! usableRate (rate) || ! needsConversion (*set, rate))
        return set;

    SampleSet::Ptr converted (new SampleSet());
    for (auto* layer : set->layers)
    {
        auto* copy = converted->layers.add (new SampleLayer (layer->velocityLow, layer->velocityHigh));
        for (auto* sample : layer->samples)
            copy->samples.add (toRate (*sample, rate));
    }
    return converted;
}

LoadedSample::Ptr SampleRateConverter::toRate (const LoadedSample& sample, double rate)
{
    const auto& decoded = sample.decoded();

    if (decoded.sampleRate == rate || ! usableRate (rate) || ! usableRate (decoded.sampleRate))
        return const_cast<LoadedSample*> (&decoded);

    LoadedSample::Ptr converted (new LoadedSample());
    converted->buffer = convert (decoded.buffer, decoded.sampleRate, rate);
    converted->sampleRate = rate;
    converted->file = decoded.file;
    converted->gain = decoded.gain;
    converted->pitchOffset = decoded.pitchOffset;
    converted->original = const_cast<LoadedSample*> (&decoded);
    return converted;
}

juce::AudioBuffer<float> SampleRateConverter::convert (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    const int channels = input.getNumChannels();
    const auto inputFrames = (size_t) input.getNumSamples();
    const auto outputFrames = (size_t) std::ceil ((double) inputFrames * toRate / fromRate);

    juce::AudioBuffer<float> output (channels, (int) juce::jmax ((size_t) 1, outputFrames));
    output.clear();

    if (channels == 0 || inputFrames == 0)
        return output;

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    const auto resampler = soxr_create (fromRate, toRate, (unsigned) channels, &error, &io, &quality, &runtime);

    // Only a bad parameter fails here, and every one is checked above; keep silence then.
    if (error != nullptr || resampler == nullptr)
        return output;

    // Fed in pieces: given the whole input at once, the resampler copies it into a buffer of its
    // own that it grows step by step, which takes minutes for a long file (a few hundred bytes of
    // FLAC can hold millions of frames).
    constexpr size_t piece = 65536;
    std::vector<const float*> in ((size_t) channels);
    std::vector<float*> out ((size_t) channels);
    size_t consumed = 0, produced = 0;

    while (produced < outputFrames)
    {
        const size_t inputLeft = inputFrames - consumed;
        const size_t feed = std::min (piece, inputLeft);
        for (int c = 0; c < channels; ++c)
        {
            in[(size_t) c] = input.getReadPointer (c) + consumed;
            out[(size_t) c] = output.getWritePointer (c) + produced;
        }

        size_t taken = 0, written = 0;
        // No input left: a null input asks for what the filter still holds.
        error = soxr_process (resampler, feed > 0 ? in.data() : nullptr, feed, &taken, out.data(),
                              outputFrames - produced, &written);
        if (error != nullptr)
            break;

        consumed += taken;
        produced += written;

        if (taken == 0 && written == 0)
            break; // flushed, or stuck: either way nothing more comes
    }

    soxr_delete (resampler);

    if (error != nullptr)
        output.clear();
    else if (produced < outputFrames)
        output.setSize (channels, (int) juce::jmax ((size_t) 1, produced), true);

    return output;
}
