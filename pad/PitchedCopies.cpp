#include "PitchedCopies.h"

#include "StreamingResampler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

const PitchedCopies::Copy* PitchedCopies::find (const LoadedSample* original) const noexcept
{
    const auto at = std::lower_bound (copies.begin(), copies.end(), original,
                                      [] (const Copy& copy, const LoadedSample* s) { return copy.original < s; });
    return at != copies.end() && at->original == original ? &*at : nullptr;
}

bool PitchedCopies::holds (const Audio* audio) const noexcept
{
    return std::any_of (copies.begin(), copies.end(), [audio] (const Copy& copy) { return copy.audio.get() == audio; });
}

std::int64_t PitchedCopies::bytesHeld() const noexcept
{
    std::int64_t bytes = 0;
    for (size_t i = 0; i < copies.size(); ++i)
    {
        const auto* audio = copies[i].audio.get();
        const bool counted = std::any_of (copies.begin(), copies.begin() + (std::ptrdiff_t) i,
                                          [audio] (const Copy& earlierCopy) { return earlierCopy.audio.get() == audio; });
        if (! counted)
            bytes += (std::int64_t) audio->frames.getNumChannels() * audio->frames.getNumSamples() * (std::int64_t) sizeof (float);
    }
    return bytes;
}

juce::AudioBuffer<float> PitchedCopies::pitched (const juce::AudioBuffer<float>& original, double step)
{
    // Only the ratio matters to the resampler; a rate near the usual ones keeps both in its range.
    constexpr double outputRate = 48000.0;
    const auto frames = (size_t) original.getNumSamples();
    StreamingResampler resampler (original.getNumChannels(), outputRate * step, outputRate, frames,
                                  StreamingResampler::Quality::widePassband);

    for (size_t from = 0; from < frames; from += StreamingResampler::largestPiece)
    {
        const float* pieces[64] {};
        for (int c = 0; c < original.getNumChannels() && c < 64; ++c)
            pieces[c] = original.getReadPointer (c, (int) from);
        resampler.push (pieces, std::min (StreamingResampler::largestPiece, frames - from));
    }
    return resampler.finish();
}

PitchedCopies::Ptr PitchedCopies::make (const SampleSet& set, std::uint64_t setGeneration, float padTranspose,
                                        double hostRate, const PitchedCopies* earlier, std::int64_t budgetBytes)
{
    Ptr made (new PitchedCopies());
    made->setGeneration = setGeneration;
    made->padTranspose = padTranspose;
    made->hostRate = hostRate;

    // A buffer several samples play at one ratio (layers sharing audio) is pitched once.
    using Key = std::tuple<const float*, int, double>;
    std::map<Key, Audio::Ptr> audioByKey;
    if (earlier != nullptr && earlier->serve (setGeneration, hostRate))
        for (const auto& copy : earlier->copies)
        {
            const auto& buffer = copy.original->buffer;
            audioByKey[{ buffer.getReadPointer (0), buffer.getNumSamples(), copy.step }] = copy.audio;
        }

    std::set<const LoadedSample*> copied; // a sample two layers hold is copied once
    std::int64_t spent = 0;
    for (const auto* layer : set.layers)
    {
        for (const auto* sample : layer->samples)
        {
            // The voice's own arithmetic, so that a hit tells its copy's pitch by equality.
            const float transpose = padTranspose + sample->pitchOffset;
            const double step = std::pow (2.0, (double) transpose / 12.0) * (sample->sampleRate / hostRate);
            if (step == 1.0 || ! (step >= lowestStep && step <= highestStep) || sample->getNumFrames() == 0
                || ! copied.insert (sample).second)
                continue;

            const auto& buffer = sample->buffer;
            const int copyFrames = (int) std::ceil (buffer.getNumSamples() / step);
            const double start = (sample->playStart() - sample->heldFrom) / step;
            int end = std::min (copyFrames, (int) std::ceil ((sample->playEnd() - sample->heldFrom) / step));
            if (sample->isStreamed())
            {
                // A held part is pitched alone: near its end the copy lacks what follows it, and
                // a hit leaves the copy for the stream before that. Near its start it lacks what
                // precedes it, unless that is the file's start: a hit from later on gets no copy.
                end = copyFrames - (int) std::ceil (edgeFrames * std::max (1.0, 1.0 / step));
                if (sample->heldFrom > 0 || end <= start)
                    continue;
            }


            auto& audio = audioByKey[{ buffer.getReadPointer (0), buffer.getNumSamples(), step }];
            if (audio == nullptr)
            {
                const auto bytes = (std::int64_t) copyFrames * buffer.getNumChannels() * (std::int64_t) sizeof (float);
                if (spent + bytes > budgetBytes)
                    continue; // played through the interpolator
                audio = new Audio();
                audio->frames = pitched (buffer, step);
                spent += bytes;
            }

            Copy copy;
            copy.original = sample;
            copy.transpose = transpose;
            copy.step = step;
            copy.hostRate = hostRate;
            copy.audio = audio;
            copy.from = sample->heldFrom;
            copy.end = std::min (audio->frames.getNumSamples(), end);
            copy.start = std::min ((double) copy.end, start);
            made->copies.push_back (std::move (copy));
        }
    }
    std::sort (made->copies.begin(), made->copies.end(), [] (const Copy& a, const Copy& b) { return a.original < b.original; });

    if (made->copies.empty())
        return nullptr;
    return made;
}
