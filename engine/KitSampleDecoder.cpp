#include "KitSampleDecoder.h"

#include "DecodingThreads.h"

#include "pad/SampleSetLoader.h"
#include "pad/StreamedSamples.h"

#include "fileaccess/ReadCancellation.h"
#include "fileaccess/RegularFile.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace
{
    // The files of one decode and what became of them. Shared with the jobs, which may finish
    // after the decode has given up on them.
    struct FileWork
    {
        std::mutex mutex;
        std::vector<juce::File> files;
        std::vector<LoadedSample::HeldPart> parts; // how much of each file to hold
        std::vector<LoadedSample::Ptr> decoded; // under mutex
        std::vector<std::int64_t> bytes;        // under mutex
        std::vector<bool> done;                 // under mutex
        std::atomic<bool> stop { false };       // raised when the decode is called off or gives up
    };

    juce::String megabytes (std::int64_t bytes)
    {
        return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
    }

    // The sample a reader of `file` at `rate` would make, holding `part`, when one of `held` is it
    // still. A sample held whole serves too: its pad streams it as it publishes it.
    LoadedSample::Ptr stillHeld (const std::multimap<juce::String, LoadedSample::Ptr>& held, const juce::File& file, double rate,
                                 const LoadedSample::HeldPart& part)
    {
        const auto [first, last] = held.equal_range (file.getFullPathName());

        if (first == last)
            return nullptr;

        const auto now = FileStamp::of (file);

        for (auto it = first; it != last; ++it)
        {
            const auto& sample = *it->second;
            const bool atRate = rate > 0.0 ? sample.sampleRate == rate : ! sample.isConverted();
            const bool holdsThePart = ! sample.isStreamed() || (part.longerThanSeconds > 0.0 && sample.heldForStart == part.startFrame);

            if (now.isKnown() && sample.stamp == now && atRate && holdsThePart)
                return it->second;
        }

        return nullptr;
    }

    // The audio a file decoded to, played as `sample` says; the audio itself when it says nothing
    // of its own.
    LoadedSample::Ptr playedAs (LoadedSample& audio, const KitSampleDescription& sample)
    {
        if (sample.gainDb == 0.0f && sample.pitchSemitones == 0.0f && sample.startFrame == 0 && sample.endFrame == 0
            && sample.sequenceLength == 1 && sample.sequencePosition == 1)
            return &audio;

        auto played = audio.sharingAudio();
        played->gain = juce::Decibels::decibelsToGain (sample.gainDb, -144.0f);
        played->pitchOffset = sample.pitchSemitones;
        played->startFrame = sample.startFrame;
        played->endFrame = sample.endFrame;
        played->sequenceLength = sample.sequenceLength;
        played->sequencePosition = sample.sequencePosition;
        return played;
    }

    juce::String whyNotLoaded (const juce::File& file)
    {
        if (! file.exists())
            return file.getFullPathName() + ": not found";

        if (const auto opened = RegularFile::open (file, RegularFile::Kind::sample); opened.error.isNotEmpty())
            return opened.error;

        return file.getFullPathName() + ": cannot be decoded";
    }
}

std::int64_t KitSampleDecoder::bytesHeldBy (const std::vector<SampleSet::Ptr>& sets)
{
    std::set<const LoadedSample*> counted;
    std::int64_t bytes = 0;

    for (const auto& set : sets)
        if (set != nullptr)
            for (auto* layer : set->layers)
                for (auto* sample : layer->samples)
                    if (counted.insert (&sample->audioOwner()).second)
                        bytes += sample->audioOwner().bytesHeld();

    return bytes;
}

SampleRateConverter::Conversions KitSampleDecoder::reconvert (const std::vector<SampleSet::Ptr>& sets, double rate,
                                                             std::shared_ptr<juce::AudioFormatManager> formatManager,
                                                             int maxThreads, double stallSeconds)
{
    // Only the samples that hold audio: the others are made from these as their pads publish them.
    std::vector<LoadedSample::Ptr> samples;
    SampleRateConverter::Conversions done;

    for (const auto& set : sets)
        if (set != nullptr)
            for (auto* layer : set->layers)
                for (auto* sample : layer->samples)
                    if (auto& owner = sample->audioOwner();
                        SampleRateConverter::needsConversion (owner, rate) && done.emplace (&owner, nullptr).second)
                        samples.push_back (&owner);

    // Shared with the jobs, which a file that stopped answering keeps running after this returns.
    struct Converted
    {
        std::mutex mutex;
        std::vector<LoadedSample::Ptr> samples; // under mutex
        std::atomic<bool> stop { false };
    };
    auto converted = std::make_shared<Converted>();
    converted->samples.resize (samples.size());

    auto job = std::make_shared<DecodingThreads::Job> ([converted, samples, rate, formatManager] (int i) {
        const ReadCancellation::Scope scope (&converted->stop);
        auto sample = SampleRateConverter::toRate (*samples[(size_t) i], rate, *formatManager);
        const std::lock_guard<std::mutex> lock (converted->mutex);
        converted->samples[(size_t) i] = std::move (sample);
    });

    juce::SharedResourcePointer<DecodingThreads> threads;
    threads->run ((int) samples.size(), job, nullptr, stallSeconds, nullptr, maxThreads);
    converted->stop = true;

    const std::lock_guard<std::mutex> lock (converted->mutex);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        auto& result = converted->samples[i];
        done[samples[i].get()] = result != nullptr ? result : SampleRateConverter::toRateFromHeldAudio (*samples[i], rate);
    }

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
                                                                std::shared_ptr<juce::AudioFormatManager> formatManager,
                                                                LoadProgress* progress, int maxThreads, double rate)
{
    Options options;
    options.progress = progress;
    options.maxThreads = maxThreads;
    options.rate = rate;
    return decodeKit (sources, std::move (formatManager), options).results;
}

KitSampleDecoder::Decoded KitSampleDecoder::decodeKit (const std::vector<KitSampleSource>& sources,
                                                       std::shared_ptr<juce::AudioFormatManager> formatManager,
                                                       const Options& options)
{
    Decoded decoded;
    std::vector<std::vector<KitLayerDescription>> layers;
    std::map<juce::String, size_t> fileIndex; // by path: a file is read once whatever it is played at
    std::vector<juce::File> files;
    layers.reserve (sources.size());

    std::vector<LoadedSample::HeldPart> parts;
    std::vector<bool> oneStart; // every way the file is played starts at one frame

    for (const auto& source : sources)
    {
        layers.push_back (layersOf (source));

        for (const auto& layer : layers.back())
            for (const auto& sample : layer.samples)
            {
                const auto [at, added] = fileIndex.emplace (sample.path.getFullPathName(), files.size());
                if (added)
                {
                    files.push_back (sample.path);
                    parts.push_back ({ options.streamLongerThanSeconds, StreamedSamples::heldSeconds, sample.startFrame, sample.endFrame });
                    oneStart.push_back (true);
                    continue;
                }

                // One held part serves hits from one start; the earliest end decides whether it is worth it.
                auto& part = parts[at->second];
                oneStart[at->second] = oneStart[at->second] && part.startFrame == sample.startFrame;
                if (part.endFrame <= 0) // 0: the file's end, the latest of all
                    part.endFrame = sample.endFrame;
                else if (sample.endFrame > 0)
                    part.endFrame = juce::jmin (part.endFrame, sample.endFrame);
            }
    }

    // A file played from several starts is decoded whole; its pads stream it as they publish it.
    for (size_t f = 0; f < files.size(); ++f)
        if (! oneStart[f])
            parts[f].longerThanSeconds = 0.0;

    std::multimap<juce::String, LoadedSample::Ptr> held;
    for (const auto& sample : options.held)
        if (sample != nullptr && sample->audioOwner().file != juce::File())
            held.emplace (sample->audioOwner().file.getFullPathName(), &sample->audioOwner());

    // What each file plays from: a sample held already, or what the jobs make of it.
    std::vector<LoadedSample::Ptr> audio (files.size());
    auto work = std::make_shared<FileWork>();
    std::vector<size_t> workIndex (files.size(), SIZE_MAX);

    for (size_t f = 0; f < files.size(); ++f)
    {
        audio[f] = stillHeld (held, files[f], options.rate, parts[f]);
        if (audio[f] == nullptr)
        {
            workIndex[f] = work->files.size();
            work->files.push_back (files[f]);
            work->parts.push_back (parts[f]);
        }
    }

    const auto toRead = work->files.size();
    work->decoded.resize (toRead);
    work->bytes.assign (toRead, 0);
    work->done.assign (toRead, false);

    juce::SharedResourcePointer<DecodingThreads> threads;
    const std::atomic<bool>* cancelled = options.progress != nullptr ? &options.progress->cancelled : nullptr;
    const double rate = options.rate;
    std::vector<bool> gaveUp (toRead, false);
    const auto isCancelled = [cancelled] { return cancelled != nullptr && cancelled->load(); };

    // The files still being read are left to finish on their own, their results unused.
    const auto markStalled = [&] {
        const std::lock_guard<std::mutex> lock (work->mutex);
        for (size_t i = 0; i < toRead; ++i)
            if (! work->done[i] && ! gaveUp[i])
            {
                gaveUp[i] = true;
                decoded.leftOut.add (work->files[i].getFullPathName() + ": did not answer within "
                                     + juce::String (options.stallSeconds, 1) + " s; left out");
                decoded.failures.add (decoded.leftOut[decoded.leftOut.size() - 1]);
            }
    };

    // After each round on the threads: true when the decode was called off (and stops the reads
    // still running); the files that did not answer in time are left out.
    const auto calledOff = [&] (const DecodingThreads::Outcome& outcome) {
        if (outcome.cancelled || isCancelled())
        {
            work->stop = true;
            decoded.cancelled = true;
            return true;
        }

        if (outcome.stalled)
            markStalled();

        return false;
    };

    if (options.budgetBytes >= 0 && toRead > 0)
    {
        // From the headers alone, before any buffer is made: a kit over the budget decodes nothing.
        auto measure = std::make_shared<DecodingThreads::Job> ([work, rate, formatManager] (int i) {
            const ReadCancellation::Scope scope (&work->stop);
            std::int64_t bytes = 0;
            try
            {
                bytes = LoadedSample::bytesToDecode (work->files[(size_t) i], *formatManager, rate, work->parts[(size_t) i]);
            }
            catch (...)
            {
                // A reader that throws: a file that does not decode, which takes nothing.
            }
            const std::lock_guard<std::mutex> lock (work->mutex);
            work->bytes[(size_t) i] = bytes;
            work->done[(size_t) i] = true;
        });
        const auto outcome = threads->run ((int) toRead, measure, cancelled, options.stallSeconds, nullptr, options.maxThreads);

        if (calledOff (outcome))
            return decoded;

        std::vector<std::pair<std::int64_t, juce::File>> sizes;
        std::int64_t total = 0;
        {
            const std::lock_guard<std::mutex> lock (work->mutex);
            for (size_t i = 0; i < toRead; ++i)
                if (! gaveUp[i])
                {
                    total += work->bytes[i];
                    sizes.emplace_back (work->bytes[i], work->files[i]);
                }
            std::fill (work->done.begin(), work->done.end(), false);
        }

        if (total > options.budgetBytes)
        {
            std::sort (sizes.begin(), sizes.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
            juce::StringArray largest;
            for (size_t i = 0; i < juce::jmin ((size_t) 3, sizes.size()); ++i)
                largest.add (sizes[i].second.getFullPathName() + " (" + megabytes (sizes[i].first) + ")");

            decoded.refusal = "the kit's samples would take " + megabytes (total) + " of memory, more than the "
                            + megabytes (options.budgetBytes) + " it may use (KOVALTO_MEMORY_BUDGET_MB sets another); largest: "
                            + largest.joinIntoString (", ");
            return decoded;
        }
    }

    auto decodeJob = std::make_shared<DecodingThreads::Job> ([work, rate, formatManager] (int i) {
        const ReadCancellation::Scope scope (&work->stop);
        LoadedSample::Ptr sample;
        try
        {
            sample = LoadedSample::decode (work->files[(size_t) i], *formatManager, rate, work->parts[(size_t) i]);
        }
        catch (...)
        {
            // A reader that throws: a file that does not decode.
        }
        const std::lock_guard<std::mutex> lock (work->mutex);
        work->decoded[(size_t) i] = std::move (sample);
        work->done[(size_t) i] = true;
    });

    // Files given up on while measuring are not started again.
    std::vector<int> pending;
    for (size_t i = 0; i < toRead; ++i)
        if (! gaveUp[i])
            pending.push_back ((int) i);

    auto pendingJob = std::make_shared<DecodingThreads::Job> ([decodeJob, pending] (int k) { (*decodeJob) (pending[(size_t) k]); });
    std::atomic<float>* fraction = options.progress != nullptr ? &options.progress->fraction : nullptr;
    const auto outcome = threads->run ((int) pending.size(), pendingJob, cancelled, options.stallSeconds, fraction, options.maxThreads);

    if (calledOff (outcome))
        return decoded;

    if (options.progress != nullptr)
        options.progress->fraction = 1.0f;

    {
        const std::lock_guard<std::mutex> lock (work->mutex);
        for (size_t f = 0; f < files.size(); ++f)
            if (workIndex[f] != SIZE_MAX && ! gaveUp[workIndex[f]])
                audio[f] = work->decoded[workIndex[f]];
    }

    decoded.filesNamed = (int) files.size();
    for (size_t f = 0; f < files.size(); ++f)
    {
        if (audio[f] != nullptr)
            ++decoded.filesLoaded;
        else if (workIndex[f] == SIZE_MAX || ! gaveUp[workIndex[f]])
            decoded.failures.add (whyNotLoaded (files[f]));
    }

    // One sample object for each file played one way, however many layers name it.
    std::map<std::tuple<size_t, float, float, int, int, int, int>, LoadedSample::Ptr> played;

    for (size_t s = 0; s < sources.size(); ++s)
    {
        juce::ReferenceCountedArray<LoadedSample> samples;
        bool someMissing = false;

        for (const auto& layer : layers[s])
        {
            for (const auto& sample : layer.samples)
            {
                const auto f = fileIndex.at (sample.path.getFullPathName());
                auto& atLevel = played[{ f, sample.gainDb, sample.pitchSemitones, sample.startFrame, sample.endFrame,
                                         sample.sequenceLength, sample.sequencePosition }];
                if (atLevel == nullptr && audio[f] != nullptr)
                    atLevel = playedAs (*audio[f], sample);
                samples.add (atLevel);
                someMissing = someMissing || atLevel == nullptr;
            }
        }

        Result result;
        result.set = SampleSetLoader::assemble (layers[s], samples);

        // A folder skips the files in it that do not decode; it is missing only when none does.
        const bool explicitLayers = ! sources[s].layers.empty();
        result.someMissing = ! sources[s].isEmpty() && (result.set == nullptr || (someMissing && explicitLayers));
        decoded.results.push_back (std::move (result));
    }

    return decoded;
}
