#include "OfflineRenderer.h"

#include "engine/KovaltoProcessor.h"

#include <cmath>

juce::int64 OfflineRenderer::lengthInSamples (const MidiEventList& events, const Job& job)
{
    const auto tail = (juce::int64) std::llround (job.tailSeconds * job.sampleRate);
    return events.getLastNoteSample() + 1 + tail; // the last note's own frame, then the tail
}

bool OfflineRenderer::render (KovaltoProcessor& processor, const MidiEventList& events, const Job& job,
                              const BlockSink& sink, const Progress& progress)
{
    auto layout = processor.getBusesLayout();
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        layout.outputBuses.getReference (bus) = job.allBuses ? juce::AudioChannelSet::stereo()
                                                             : juce::AudioChannelSet::disabled();
    processor.setBusesLayout (layout);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);

    const int numChannels = processor.getTotalNumOutputChannels();
    const auto total = lengthInSamples (events, job);

    juce::AudioBuffer<float> buffer (numChannels, job.blockSize);
    juce::MidiBuffer midi;
    size_t cursor = 0;
    bool completed = true;

    for (juce::int64 position = 0; position < total; position += job.blockSize)
    {
        const int numSamples = (int) std::min<juce::int64> (job.blockSize, total - position);

        // The last block may be short, as a host's can be; the memory stays allocated.
        buffer.setSize (numChannels, numSamples, false, false, true);

        midi.clear();
        events.fillBlock (midi, position, numSamples, cursor);
        processor.processBlock (buffer, midi);

        if (! sink (buffer))
        {
            completed = false;
            break;
        }

        if (progress)
            progress ((double) (position + numSamples) / (double) total);
    }

    processor.releaseResources();
    return completed;
}
