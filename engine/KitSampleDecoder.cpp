#include "KitSampleDecoder.h"

#include "pad/SampleSetLoader.h"

#include "fileaccess/ReadCancellation.h"
#include "fileaccess/RegularFile.h"

#include <map>
#include <thread>
#include <tuple>

namespace
{
    // One file to decode with the gain, pitch, range and step it is played at; a file listed
    // twice with the same ones is decoded once and shared.
    using SampleKey = std::tuple<juce::String, float, float, int, int, int, int>;

    SampleKey keyOf (const KitSampleDescription& sample)
    {
        return { sample.path.getFullPathName(), sample.gainDb, sample.pitchSemitones,
                 sample.startFrame, sample.endFrame, sample.sequenceLength, sample.sequencePosition };
    }

    // Converted by the thread that reads it, as it reads it, so that a kit at another rate than
    // the host's loads in parallel too.
    LoadedSample::Ptr decodeOne (const KitSampleDescription& sample, juce::AudioFormatManager& formatManager, double rate)
    {
        auto decoded = LoadedSample::decode (sample.path, formatManager, rate);

        if (decoded != nullptr)
        {
            decoded->gain = juce::Decibels::decibelsToGain (sample.gainDb, -144.0f);
            decoded->pitchOffset = sample.pitchSemitones;
            decoded->startFrame = sample.startFrame;
            decoded->endFrame = sample.endFrame;
            decoded->sequenceLength = sample.sequenceLength;
            decoded->sequencePosition = sample.sequencePosition;
        }

        return decoded;
    }

    // Never backwards, though the threads finish their files in any order.
    void raiseTo (std::atomic<float>& value, float atLeast)
    {
        auto seen = value.load();
        while (seen < atLeast && ! value.compare_exchange_weak (seen, atLeast))
            ; // `seen` now holds the newer value
    }

    // Runs job(i) for every i below count on up to maxThreads threads, the caller's included.
    template <typename Job>
    void runInParallel (int count, int maxThreads, LoadProgress* progress, Job&& job)
    {
        std::atomic<int> next { 0 }, done { 0 };

        auto work = [&] {
            // A cancelled load stops the file being read, too, within a piece of it.
            const ReadCancellation::Scope scope (progress != nullptr ? &progress->cancelled : nullptr);

            for (int i = next++; i < count; i = next++)
            {
                if (progress != nullptr && progress->cancelled.load())
                    return;

                job (i);

                const float fraction = (float) ++done / (float) count;
                if (progress != nullptr)
                    raiseTo (progress->fraction, fraction);
            }
        };

        const int threads = juce::jlimit (1, juce::jmax (1, count), maxThreads);
        std::vector<std::thread> helpers;

        for (int t = 1; t < threads; ++t)
            helpers.emplace_back (work);

        work();

        for (auto& helper : helpers)
            helper.join();
    }

    int threadsFor (int maxThreads)
    {
        return maxThreads > 0 ? maxThreads : juce::SystemStats::getNumCpus();
    }
}

SampleRateConverter::Conversions KitSampleDecoder::reconvert (const std::vector<SampleSet::Ptr>& sets, double rate,
                                                             juce::AudioFormatManager& formatManager, int maxThreads)
{
    std::vector<const LoadedSample*> samples;
    SampleRateConverter::Conversions done;

    for (const auto& set : sets)
        if (set != nullptr)
            for (auto* layer : set->layers)
                for (auto* sample : layer->samples)
                    if (SampleRateConverter::needsConversion (*sample, rate) && done.emplace (sample, nullptr).second)
                        samples.push_back (sample);

    std::vector<LoadedSample::Ptr> converted (samples.size());
    runInParallel ((int) samples.size(), threadsFor (maxThreads), nullptr, [&] (int i) {
        converted[(size_t) i] = SampleRateConverter::toRate (*samples[(size_t) i], rate, formatManager);
    });

    for (size_t i = 0; i < samples.size(); ++i)
        done[samples[i]] = converted[i];

    return done;
}

std::vector<KitLayerDescription> KitSampleDecoder::layersOf (const KitSampleSource& source)
{
    if (! source.layers.empty())
        return source.layers;

    if (source.path == juce::File())
        return {};

    if (RegularFile::isFolder (source.path))
        return SampleSetLoader::layersOfFolder (source.path);

    return { { 0.0f, 1.0f, { { source.path } } } };
}

std::vector<KitSampleDecoder::Result> KitSampleDecoder::decode (const std::vector<KitSampleSource>& sources,
                                                                juce::AudioFormatManager& formatManager,
                                                                LoadProgress* progress, int maxThreads, double rate)
{
    std::vector<std::vector<KitLayerDescription>> layers;
    std::map<SampleKey, int> jobIndex;
    std::vector<const KitSampleDescription*> jobs; // point into `layers`, which is not resized below
    layers.reserve (sources.size());

    for (const auto& source : sources)
    {
        layers.push_back (layersOf (source));

        for (const auto& layer : layers.back())
            for (const auto& sample : layer.samples)
                if (jobIndex.emplace (keyOf (sample), (int) jobs.size()).second)
                    jobs.push_back (&sample);
    }

    std::vector<LoadedSample::Ptr> decoded (jobs.size());
    runInParallel ((int) jobs.size(), threadsFor (maxThreads), progress,
                   [&] (int i) { decoded[(size_t) i] = decodeOne (*jobs[(size_t) i], formatManager, rate); });

    if (progress != nullptr)
    {
        if (progress->cancelled.load())
            return {};

        progress->fraction = 1.0f;
    }

    std::vector<Result> results;

    for (size_t s = 0; s < sources.size(); ++s)
    {
        juce::ReferenceCountedArray<LoadedSample> samples;
        bool someMissing = false;

        for (const auto& layer : layers[s])
        {
            for (const auto& sample : layer.samples)
            {
                auto* loaded = decoded[(size_t) jobIndex.at (keyOf (sample))].get();
                samples.add (loaded);
                someMissing = someMissing || loaded == nullptr;
            }
        }

        Result result;
        result.set = SampleSetLoader::assemble (layers[s], samples);

        // A folder skips the files in it that do not decode; it is missing only when none does.
        const bool explicitLayers = ! sources[s].layers.empty();
        result.someMissing = ! sources[s].isEmpty() && (result.set == nullptr || (someMissing && explicitLayers));
        results.push_back (std::move (result));
    }

    return results;
}
