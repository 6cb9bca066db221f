#include "SampleRateConverter.h"

#include <soxr.h>

#include <cmath>
#include <vector>

namespace
{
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

    std::vector<const float*> in ((size_t) channels);
    std::vector<float*> out ((size_t) channels);
    for (int c = 0; c < channels; ++c)
    {
        in[(size_t) c] = input.getReadPointer (c);
        out[(size_t) c] = output.getWritePointer (c);
    }

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    size_t done = 0;

    const auto error = soxr_oneshot (fromRate, toRate, (unsigned) channels, in.data(), inputFrames, nullptr,
                                     out.data(), outputFrames, &done, &io, &quality, &runtime);

    // Only a bad parameter fails here, and every one is checked above; keep silence then.
    if (error != nullptr)
        output.clear();
    else if (done < outputFrames)
        output.setSize (channels, (int) juce::jmax ((size_t) 1, done), true);

    return output;
}
