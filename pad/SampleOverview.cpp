#include "SampleOverview.h"

#include "fileaccess/ReadCancellation.h"
#include "fileaccess/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::unique_ptr<const SampleOverview> SampleOverview::read (const LoadedSample& sample, juce::AudioFormatManager& formats,
                                                            const std::atomic<bool>* stop)
{
    const auto& owner = sample.audioOwner();
    const auto wanted = owner.decodedFile();
    const auto unchanged = [&owner] { return ! owner.stamp.isKnown() || FileStamp::of (owner.file) == owner.stamp; };
    if (wanted.frames <= 0 || wanted.channels <= 0 || ! unchanged())
        return nullptr;

    auto stream = RegularFile::open (owner.file, RegularFile::Kind::sample).stream;
    if (stream == nullptr)
        return nullptr;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr || reader->sampleRate != wanted.sampleRate || (int) reader->numChannels != wanted.channels
        || reader->lengthInSamples < wanted.frames)
        return nullptr;

    ReadCancellation::Scope scope (stop);
    std::unique_ptr<SampleOverview> overview (new SampleOverview());
    overview->channels = std::min (maxChannels, wanted.channels);
    overview->values.resize ((size_t) (overview->channels * buckets));

    for (auto& extremes : overview->values)
        extremes = { std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() };

    // Frame f lies in bucket f × buckets / frames; bucket b starts at frame ceil (b × frames / buckets).
    const juce::int64 total = wanted.frames;
    const auto bucketStart = [total] (juce::int64 bucket) { return (bucket * total + buckets - 1) / buckets; };

    constexpr int piece = 32768;
    juce::AudioBuffer<float> frames (overview->channels, piece);
    for (juce::int64 from = 0; from < total; from += piece)
    {
        if (ReadCancellation::stopRequested())
            return nullptr;

        const int count = (int) std::min ((juce::int64) piece, total - from);
        if (! reader->read (&frames, 0, count, from, true, overview->channels > 1))
            return nullptr;

        for (int c = 0; c < overview->channels; ++c)
        {
            const float* data = frames.getReadPointer (c);
            for (int i = 0; i < count;)
            {
                const auto bucket = (from + i) * buckets / total;
                const int end = (int) std::min ((juce::int64) count, bucketStart (bucket + 1) - from);
                const auto range = juce::FloatVectorOperations::findMinAndMax (data + i, end - i);
                auto& extremes = overview->values[(size_t) (c * buckets + bucket)];
                extremes.lowest = std::min (extremes.lowest, range.getStart());
                extremes.highest = std::max (extremes.highest, range.getEnd());
                i = end;
            }
        }
    }

    // Values as the sample plays them (non-finite ones are silence); a bucket no frame lies in
    // (a file shorter than the buckets) takes the one before it.
    for (int c = 0; c < overview->channels; ++c)
        for (int b = 0; b < buckets; ++b)
        {
            auto& extremes = overview->values[(size_t) (c * buckets + b)];
            if (extremes.lowest > extremes.highest)
                extremes = b > 0 ? overview->values[(size_t) (c * buckets + b - 1)] : Extremes {};
            for (auto* value : { &extremes.lowest, &extremes.highest })
                *value = std::isfinite (*value) ? juce::jlimit (-1000.0f, 1000.0f, *value) : 0.0f;
        }

    if (! unchanged())
        return nullptr; // written while it was read: not the sample the pad plays
    return overview;
}
