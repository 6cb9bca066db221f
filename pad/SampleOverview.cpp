/*
 * Boils a sample's file down to the lowest and highest value in each of a fixed number of buckets
 * per channel. One function opens the file and checks that it still matches the loaded sample,
 * then hands the reader to the other, which walks it in pieces and merges each piece into the
 * buckets. The stop flag is polled between pieces, and a failure at any stage yields null rather
 * than a partial result.
 */
#include "SampleOverview.h"

#include "fileaccess/ReadCancellation.h"
#include "fileaccess/RegularFile.h"

#include <algorithm>
#include <limits>

std::unique_ptr<const SampleOverview> SampleOverview::read (const LoadedSample& sample, juce::AudioFormatManager& formats,
                                                            const std::atomic<bool>* stop)
{
    const auto& owner = sample.audioOwner();
    const auto wanted = owner.decodedFile();
    // An unknown stamp counts as unchanged, since there is nothing to compare; the reader's rate,
    // channels and length are then the only check.
    const auto unchanged = [&owner] { return ! owner.stamp.isKnown() || FileStamp::of (owner.file) == owner.stamp; };
    if (wanted.frames <= 0 || wanted.channels <= 0 || ! unchanged())
        return nullptr;

    auto stream = RegularFile::open (owner.file, RegularFile::Kind::sample).stream;
    if (stream == nullptr)
        return nullptr;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    // A longer file passes here, because only the first wanted.frames frames are summarised.
    if (reader == nullptr || reader->sampleRate != wanted.sampleRate || (int) reader->numChannels != wanted.channels
        || reader->lengthInSamples < wanted.frames)
        return nullptr;

    auto overview = summarise (*reader, wanted.frames, stop);
    if (overview == nullptr || ! unchanged())
        return nullptr; // written while it was read: not the sample the pad plays
    return overview;
}

std::unique_ptr<const SampleOverview> SampleOverview::summarise (juce::AudioFormatReader& reader, juce::int64 frames,
                                                                 const std::atomic<bool>* stop)
{
    if (frames <= 0 || reader.numChannels < 1)
        return nullptr;

    ReadCancellation::Scope scope (stop);
    std::unique_ptr<SampleOverview> overview (new SampleOverview());
    overview->channels = std::min (maxChannels, (int) reader.numChannels);
    overview->values.resize ((size_t) (overview->channels * buckets));

    // Start inverted, so the first value merged replaces both ends. A bucket still inverted after
    // the read is one that got no frame, which the last loop relies on; frame 0 always lands in
    // bucket 0, so there is always one to copy from.
    for (auto& extremes : overview->values)
        extremes = { std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() };

    // Frame f lies in bucket f × buckets / frames; bucket b starts at frame ceil (b × frames / buckets).
    const juce::int64 total = frames;
    // Rounding up makes this agree with the division that finds a frame's bucket: with 3000
    // frames, bucket 1 starts at frame 3, since 2 × 1024 / 3000 is 0 and 3 × 1024 / 3000 is 1.
    const auto bucketStart = [total] (juce::int64 bucket) { return (bucket * total + buckets - 1) / buckets; };

    constexpr int pieceFrames = 32768;
    juce::AudioBuffer<float> piece (overview->channels, pieceFrames);
    for (juce::int64 from = 0; from < total; from += pieceFrames)
    {
        if (ReadCancellation::stopRequested())
            return nullptr;

        const int count = (int) std::min ((juce::int64) pieceFrames, total - from);
        if (! reader.read (&piece, 0, count, from, true, overview->channels > 1))
            return nullptr;
        LoadedSample::makeSampleValuesPlayable (piece, count); // as the sample plays them

        for (int c = 0; c < overview->channels; ++c)
        {
            const float* data = piece.getReadPointer (c);
            for (int i = 0; i < count;)
            {
                const auto bucket = (from + i) * buckets / total;
                // The run stops at the bucket's end or the piece's, whichever comes first. A
                // bucket split between two pieces is merged twice, hence the min and max with what
                // it already holds. The next bucket starts after the current frame, so each pass
                // moves forward.
                const int end = (int) std::min ((juce::int64) count, bucketStart (bucket + 1) - from);
                const auto range = juce::FloatVectorOperations::findMinAndMax (data + i, end - i);
                auto& extremes = overview->values[(size_t) (c * buckets + bucket)];
                extremes.lowest = std::min (extremes.lowest, range.getStart());
                extremes.highest = std::max (extremes.highest, range.getEnd());
                i = end;
            }
        }
    }

    // A bucket no frame lies in (a file shorter than the buckets) takes the one before it.
    for (int c = 0; c < overview->channels; ++c)
        for (int b = 0; b < buckets; ++b)
            if (auto& extremes = overview->values[(size_t) (c * buckets + b)]; extremes.lowest > extremes.highest)
                extremes = b > 0 ? overview->values[(size_t) (c * buckets + b - 1)] : Extremes {};

    return overview;
}
