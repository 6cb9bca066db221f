/*
 * Plays audio through a pad or the processor and hands back what came out as plain samples. A test
 * can write and load a sample, build its events, render one block or a run of blocks, and then
 * reduce the result to an onset frame or channel peaks. No state is kept here: whatever carries
 * over between calls, such as a ringing voice, lives in the pad or processor passed in.
 */
#include "EngineHarness.h"

namespace harness
{
    juce::File loadInto (DrumPad& pad, juce::AudioFormatManager& formats, const fixtures::TempFolder& folder,
                         const juce::String& name, const juce::AudioBuffer<float>& buffer, double fileRate)
    {
        const auto file = fixtures::writeWav (folder.file (name), buffer, fileRate, 32);
        pad.loadSample (file, formats);
        return file;
    }

    juce::MidiBuffer midi (const std::vector<std::pair<int, juce::MidiMessage>>& events)
    {
        juce::MidiBuffer buffer;
        for (const auto& [frame, message] : events)
            buffer.addEvent (message, frame);
        return buffer;
    }

    juce::AudioBuffer<float> renderBlock (KovaltoProcessor& processor, int channels, int frames, juce::MidiBuffer& midiBuffer)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, frames); // hosts pass dirty buffers
        processor.processBlock (buffer, midiBuffer);
        return buffer;
    }

    juce::AudioBuffer<float> renderMainPair (KovaltoProcessor& processor, int frames, int blockSize, const juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> out (2, frames);
        juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), blockSize);

        for (int start = 0; start < frames; start += blockSize)
        {
            const int n = std::min (blockSize, frames - start);
            juce::MidiBuffer piece;
            // With 1000 frames and blocks of 512 the passes are 512 and 488 frames long, so an
            // event at frame 600 arrives in the second at 88. Events at or past `frames` fall in
            // no pass and are dropped.
            for (const auto meta : midi)
                if (meta.samplePosition >= start && meta.samplePosition < start + n)
                    piece.addEvent (meta.getMessage(), meta.samplePosition - start);

            // Only the last pass can be shorter; the final argument makes it reuse the memory
            // already allocated.
            block.setSize (block.getNumChannels(), n, false, false, true);
            block.clear();
            processor.processBlock (block, piece);
            // The processor needs at least two output channels; further ones are rendered but not
            // returned.
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }
        return out;
    }

    juce::AudioBuffer<float> renderBlock (KovaltoProcessor& processor, int channels, int frames)
    {
        juce::MidiBuffer none;
        return renderBlock (processor, channels, frames, none);
    }

    juce::AudioBuffer<float> renderPad (DrumPad& pad, int frames, int channels)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        // A new AudioBuffer holds undefined samples, and the pad adds to what is there.
        buffer.clear();
        pad.renderNextBlock (buffer, 0, frames);
        return buffer;
    }

    int firstSoundingFrame (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > threshold)
                return i;
        return -1;
    }

    std::vector<float> channelPeaks (const juce::AudioBuffer<float>& buffer)
    {
        std::vector<float> peaks;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peaks.push_back (buffer.getMagnitude (c, 0, buffer.getNumSamples()));
        return peaks;
    }
}
