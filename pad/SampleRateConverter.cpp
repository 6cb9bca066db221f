/*
 * Makes samples playable at another sample rate, one at a time or as a whole set. For a set, a map
 * from each sample to its result ensures that audio shared by several samples is converted once.
 * For a single sample the choice of source matters: a streamed one has its held part made again
 * from the file, an already converted one is decoded afresh if possible, and the rest are
 * resampled from memory. When none of that works the original sample is returned, so callers must
 * be ready for a result still at its old rate.
 */
#include "SampleRateConverter.h"

#include "StreamingResampler.h"

#include <algorithm>
#include <memory>
#include <new>

namespace
{
    bool setNeedsConversion (const SampleSet& set, double rate)
    {
        for (auto* layer : set.layers)
            for (auto* sample : layer->samples)
                if (SampleRateConverter::needsConversion (*sample, rate))
                    return true;
        return false;
    }
}

SampleSet::Ptr SampleRateConverter::toRate (SampleSet::Ptr set, double rate, Conversions* done)
{
    // A set with nothing to convert comes back as the same object, not a copy.
    if (set == nullptr || ! setNeedsConversion (*set, rate))
        return set;

    Conversions local;
    // Passing the same map for several sets lets them share conversions; the local one lasts for
    // this call only.
    auto& conversions = done != nullptr ? *done : local;
    std::unique_ptr<juce::AudioFormatManager> formats; // made once some sample is converted here
    SampleSet::Ptr converted (new SampleSet());

    for (auto* layer : set->layers)
    {
        auto* copy = converted->layers.add (new SampleLayer (layer->velocityLow, layer->velocityHigh));
        for (auto* sample : layer->samples)
        {
            auto& atRate = conversions[sample];
            if (atRate == nullptr)
            {
                // The audio is converted once, by the sample that holds it; others playing it at
                // their own levels share the converted audio as they shared this.
                auto& owner = sample->audioOwner();
                // The reference atRate is still used after this second lookup, so the map must
                // keep references valid when it inserts. For a sample that holds its own audio,
                // both names refer to the same entry.
                auto& ownerAtRate = conversions[&owner];
                if (ownerAtRate == nullptr)
                {
                    if (formats == nullptr)
                    {
                        formats = std::make_unique<juce::AudioFormatManager>();
                        formats->registerBasicFormats();
                    }
                    // This never yields null, since it falls back to the owner itself, so the code
                    // below can use the entry unchecked.
                    ownerAtRate = toRate (owner, rate, *formats);
                }
                if (sample == &owner)
                {
                    atRate = ownerAtRate;
                }
                else
                {
                    atRate = ownerAtRate->sharingAudio();
                    atRate->takePlayingFrom (*sample);
                }
            }
            copy->samples.add (atRate);
        }
    }
    return converted;
}

bool SampleRateConverter::needsConversion (const LoadedSample& sample, double rate) noexcept
{
    return StreamingResampler::converts (sample.sampleRate, rate);
}

LoadedSample::Ptr SampleRateConverter::toRate (const LoadedSample& sample, double rate, juce::AudioFormatManager& formatsToReread)
{
    if (! needsConversion (sample, rate))
        return const_cast<LoadedSample*> (&sample);

    // Tested before the in-memory paths, which would turn the held part alone into a complete but
    // truncated sample.
    if (sample.isStreamed())
    {
        // Only the held part is in memory: the file is the only source of the rest, and only
        // that part is made again.
        if (auto again = LoadedSample::heldPartAt (sample, rate, formatsToReread))
            return again;
        return const_cast<LoadedSample*> (&sample); // streams at its old rate, played interpolated
    }

    // Going back to the file avoids resampling twice, as in 44100 to 48000 to 96000. If the file
    // is gone or differs, the audio in memory is converted after all.
    if (sample.isConverted())
        if (auto again = decodeAgain (sample, rate, formatsToReread))
            return again;

    if (auto converted = convertedCopy (sample, rate))
        return converted;

    return const_cast<LoadedSample*> (&sample); // played interpolated rather than not at all
}

LoadedSample::Ptr SampleRateConverter::toRateFromHeldAudio (const LoadedSample& sample, double rate)
{
    // Never touches the file, so a streamed sample comes back as it is.
    if (needsConversion (sample, rate) && ! sample.isStreamed())
        if (auto converted = convertedCopy (sample, rate))
            return converted;

    return const_cast<LoadedSample*> (&sample);
}

LoadedSample::Ptr SampleRateConverter::convertedCopy (const LoadedSample& source, double rate)
{
    // Running out of memory becomes null, which both callers answer by returning the original
    // sample.
    try
    {
        LoadedSample::Ptr converted (new LoadedSample());
        converted->buffer = convert (source.buffer, source.sampleRate, rate);
        converted->sampleRate = rate;
        converted->file = source.file;
        converted->takePlayingFrom (source);
        // Records what the file held, not this buffer's new rate and length, so that decodeAgain
        // can later tell whether the file is still the same.
        converted->convertedFrom = source.decodedFile();
        return converted;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

LoadedSample::Ptr SampleRateConverter::decodeAgain (const LoadedSample& sample, double rate, juce::AudioFormatManager& formats)
{
    if (sample.file == juce::File())
        return nullptr;

    auto decoded = LoadedSample::decode (sample.file, formats, rate);

    // A file replaced since loading may decode well yet hold other audio, so its description must
    // match before it stands in for the sample.
    if (decoded == nullptr || decoded->decodedFile() != sample.decodedFile())
        return nullptr;

    // Decoding brings back only the audio; how the sample is played comes from the one it
    // replaces.
    decoded->takePlayingFrom (sample);
    return decoded;
}

juce::AudioBuffer<float> SampleRateConverter::convert (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    const auto frames = (size_t) input.getNumSamples();
    StreamingResampler resampler (input.getNumChannels(), fromRate, toRate, frames);
    std::vector<const float*> piece ((size_t) input.getNumChannels());

    // Feeds the input in pieces no longer than the resampler takes, pointing into the buffer
    // instead of copying. Two and a half pieces' worth of frames gives two full pushes and a half
    // one; the output is collected only after the last push.
    for (size_t start = 0; start < frames; start += StreamingResampler::largestPiece)
    {
        for (size_t c = 0; c < piece.size(); ++c)
            piece[c] = input.getReadPointer ((int) c) + start;
        resampler.push (piece.data(), std::min (StreamingResampler::largestPiece, frames - start));
    }

    return resampler.finish();
}
