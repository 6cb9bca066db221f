#include "RenderFixtures.h"

#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

namespace renderfixtures
{
    juce::MidiFile makeMidi (const std::vector<Note>& notes, const std::vector<TempoChange>& tempoMap)
    {
        juce::MidiMessageSequence tempoTrack;
        for (const auto& change : tempoMap)
            tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / change.beatsPerMinute)),
                                 change.tick);

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticksPerQuarter);
        midi.addTrack (tempoTrack);

        int tracks = 1;
        for (const auto& note : notes)
            tracks = std::max (tracks, note.track + 1);

        for (int t = 1; t < tracks; ++t)
        {
            // Note-ons, then note-offs, each in time order as far as the notes are, so that most
            // events go at the end (the sequence searches back from there for each event's place).
            juce::MidiMessageSequence track;
            for (const bool on : { true, false })
                for (const auto& note : notes)
                    if (note.track == t)
                        track.addEvent (on ? juce::MidiMessage::noteOn (10, note.note, (juce::uint8) note.velocity)
                                           : juce::MidiMessage::noteOff (10, note.note),
                                        note.tick + (on ? 0 : 60));
            track.sort();
            midi.addTrack (track);
        }

        return midi;
    }

    juce::File writeMidi (const juce::File& file, const juce::MidiFile& midi)
    {
        file.deleteFile();
        juce::FileOutputStream stream (file);
        midi.writeTo (stream, 1);
        return file;
    }

    void loadClickKit (KovaltoProcessor& processor, const juce::File& folder, double sampleRate)
    {
        const auto click = fixtures::writeWav (folder.getChildFile ("click.wav"), fixtures::click (1, 16), sampleRate, 32);

        for (int i = 0; i < processor.getNumPads(); ++i)
        {
            auto& pad = processor.pads[(size_t) i];
            pad.loadSample (click, processor.formatManager);
            pad.attack = 0.0f;
        }
    }

    juce::AudioBuffer<float> renderToMemory (KovaltoProcessor& processor, const MidiEventList& events,
                                             const OfflineRenderer::Job& job)
    {
        std::vector<juce::AudioBuffer<float>> blocks;
        int length = 0;

        OfflineRenderer::render (processor, events, job, [&] (const juce::AudioBuffer<float>& block) {
            blocks.emplace_back().makeCopyOf (block); // a plain copy would share the renderer's memory
            length += block.getNumSamples();
            return true;
        });

        juce::AudioBuffer<float> result (OfflineRenderer::numSinkChannels (job), length);
        int written = 0;
        for (const auto& block : blocks)
        {
            for (int c = 0; c < result.getNumChannels(); ++c)
                result.copyFrom (c, written, block, c, 0, block.getNumSamples());
            written += block.getNumSamples();
        }

        return result;
    }

    std::vector<juce::int64> onsets (const juce::AudioBuffer<float>& buffer, int channel)
    {
        std::vector<juce::int64> found;
        const float* data = buffer.getReadPointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (data[i] != 0.0f && (i == 0 || data[i - 1] == 0.0f))
                found.push_back (i);

        return found;
    }

    ProgramRun runRenderer (const juce::StringArray& arguments)
    {
        juce::StringArray command { KOVALTO_RENDER_BINARY };
        command.addArray (arguments);

        juce::ChildProcess process;
        ProgramRun run;

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;

        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }
}
