#include "OfflineRenderer.h"

#include "StemMixer.h"
#include "engine/KovaltoProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Where the render ends: a fixed time after the last note, or once the output has rung out.
    // Decided frame by frame, so every block size gives the same length.
    class RenderEnd
    {
    public:
        RenderEnd (const MidiEventList& events, const OfflineRenderer::Job& job)
            : afterLastNote (events.getLastNoteSample() + 1)
        {
            const auto frames = [&job] (double seconds) { return (juce::int64) std::llround (seconds * job.sampleRate); };

            if (job.tailSeconds.has_value())
                fixedEnd = afterLastNote + frames (*job.tailSeconds);

            quietFrames = frames (OfflineRenderer::ringOutQuietSeconds);
            latestEnd = afterLastNote + frames (OfflineRenderer::maxRingOutSeconds);
        }

        // The end if it falls within the block starting at `start`, else -1.
        juce::int64 findIn (const juce::AudioBuffer<float>& block, juce::int64 start, int numSamples)
        {
            const auto blockEnd = start + numSamples;

            if (fixedEnd >= 0)
                return fixedEnd <= blockEnd ? fixedEnd : -1;

            // Before the last note nothing can end the render, and what is loud there cannot
            // delay the end either: skip those frames unread.
            for (int i = (int) juce::jlimit<juce::int64> (0, numSamples, afterLastNote - start); i < numSamples; ++i)
            {
                const auto frame = start + i;
                if (frame >= latestEnd)
                    return latestEnd;

                if (isLoud (block, i))
                    quietFrom = frame + 1;
                else if (frame + 1 - std::max (quietFrom, afterLastNote) >= quietFrames)
                    return frame + 1;
            }

            return blockEnd >= latestEnd ? latestEnd : -1;
        }

        // For progress only: the length if the output rang out at once.
        juce::int64 estimate() const { return fixedEnd >= 0 ? fixedEnd : afterLastNote + quietFrames; }

    private:
        static bool isLoud (const juce::AudioBuffer<float>& block, int frame)
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                if (std::abs (block.getSample (c, frame)) >= OfflineRenderer::ringOutLevel)
                    return true;
            return false;
        }

        juce::int64 afterLastNote, fixedEnd = -1, quietFrames = 0, latestEnd = 0, quietFrom = 0;
    };
}

int OfflineRenderer::numSinkChannels (const Job& job)
{
    return job.stems ? StemMixer::numResultChannels : 2;
}

OfflineRenderer::Outcome OfflineRenderer::render (KovaltoProcessor& processor, const MidiEventList& events, const Job& job,
                                                  const BlockSink& sink, const Progress& progress)
{
    // The mix alone needs only the main pair; stems need every bus on its own pair.
    auto layout = processor.getBusesLayout();
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        layout.outputBuses.getReference (bus) = job.stems ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    processor.setBusesLayout (layout);
    processor.multiOut = job.stems;

    // With stems the mix is clipped after the buses are summed, not the main pair alone.
    const bool limiterEnabled = processor.limiterEnabled.load();
    StemMixer stemMixer ({ processor.masterVolume.load(), processor.masterPan.load(), limiterEnabled, false,
                           processor.masterPanLaw.load() });
    if (job.stems)
    {
        processor.limiterEnabled = false;
        processor.masterVolumeOnEveryBus = false; // the stem mixer gives every bus the master's gains
    }

    processor.streamSamples = job.stream;
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);

    const int numChannels = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (numChannels, job.blockSize);
    juce::AudioBuffer<float> stems (job.stems ? StemMixer::numResultChannels : 0, job.blockSize);
    auto& rendered = job.stems ? stems : buffer;

    juce::MidiBuffer midi;
    size_t cursor = 0;
    RenderEnd end (events, job);
    Outcome outcome;

    for (juce::int64 position = 0;; position += job.blockSize)
    {
        midi.clear();
        events.fillBlock (midi, position, job.blockSize, cursor);
        processor.processBlock (buffer, midi);

        if (job.stems)
            stemMixer.mix (buffer, stems, job.blockSize);

        const auto endFrame = end.findIn (rendered, position, job.blockSize);
        const int numSamples = endFrame >= 0 ? (int) (endFrame - position) : job.blockSize;

        if (numSamples > 0)
        {
            const juce::AudioBuffer<float> block (rendered.getArrayOfWritePointers(), rendered.getNumChannels(), numSamples);
            if (! sink (block))
            {
                outcome.completed = false;
                break;
            }
            outcome.length += numSamples;
        }

        if (endFrame >= 0)
            break;

        if (progress)
            progress (std::min (0.99, (double) (position + numSamples) / (double) std::max<juce::int64> (1, end.estimate())));
    }

    processor.releaseResources();
    processor.limiterEnabled = limiterEnabled;
    return outcome;
}
