// Writes the fuzzers' starting corpora: a few small, valid inputs per target, one folder each.
// Usage: kovalto_fuzz_seeds <output folder>

#include "FuzzSupport.h"
#include "KitFormatSeeds.h"

#include "support/AudioFileBytes.h"
#include "support/WavFixtures.h"

#include <cmath>
#include <iostream>

namespace
{
    // A sine that decays by about 1% a frame, so no value exceeds 0.6 in magnitude, and the same
    // arguments give the same value on each run. The channel number shifts the phase by a radian:
    // frame 0 is 0 on channel 0 but about 0.5 on channel 1, so swapped or merged channels differ.
    float tone (int frame, int channel)
    {
        return 0.6f * std::exp (-0.01f * (float) frame) * std::sin (0.2f * (float) frame + (float) channel);
    }

    // Float form of the tone, for the encoders that take a buffer; the raw PCM seeds pass the tone
    // function itself instead.
    juce::AudioBuffer<float> toneBuffer (int channels, int frames)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, tone (i, c));
        return buffer;
    }

    // Creates the folder on each call, so callers can name a new subfolder without preparing it;
    // an existing one is left as it is.
    void write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        folder.createDirectory();
        fixtures::writeBytes (folder.getChildFile (name), bytes);
    }

    void writeSampleSeeds (const juce::File& out)
    {
        using fixtures::PcmFormat;
        // The byte order must match the container that wraps the result: little-endian for the WAV
        // and RF64 seeds, big-endian for AIFF.
        const auto pcm = [] (const PcmFormat& f, int frames, bool bigEndian) { return fixtures::pcmBytes (f, frames, bigEndian, tone); };

        // Channels, sample rate, bits per sample, then whether the samples are floats.
        const PcmFormat mono16 { 1, 44100, 16, false }, stereo24 { 2, 48000, 24, false }, float32 { 1, 96000, 32, true },
                        mono8 { 1, 22050, 8, false };
        write (out.getChildFile ("wav"), "mono16.wav", fixtures::wavFile (mono16, pcm (mono16, 64, false)));
        write (out.getChildFile ("wav"), "stereo24.wav", fixtures::wavFile (stereo24, pcm (stereo24, 40, false)));
        write (out.getChildFile ("wav"), "float.wav", fixtures::wavFile (float32, pcm (float32, 48, false)));
        write (out.getChildFile ("wav"), "rf64-8bit.wav", fixtures::rf64File (mono8, pcm (mono8, 64, false), 64));
        write (out.getChildFile ("aiff"), "mono16.aiff", fixtures::aiffFile (mono16, pcm (mono16, 64, true)));
        write (out.getChildFile ("aiff"), "float.aiff", fixtures::aiffFile (float32, pcm (float32, 48, true)));

        juce::FlacAudioFormat flac;
        juce::OggVorbisAudioFormat ogg;
        write (out.getChildFile ("flac"), "stereo16.flac", fixtures::encode (flac, toneBuffer (2, 300), 44100.0, 16));
        write (out.getChildFile ("flac"), "mono24.flac", fixtures::encode (flac, toneBuffer (1, 200), 48000.0, 24));
        write (out.getChildFile ("ogg"), "mono.ogg", fixtures::encode (ogg, toneBuffer (1, 600), 44100.0, 16));
        write (out.getChildFile ("mp3"), "silence.mp3", fixtures::silentMp3 (3));
    }

    // Small MIDI files: notes on two tracks through a tempo change, and a running-status track.
    void writeMidiSeeds (const juce::File& out)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        juce::MidiMessageSequence tempo, notes;
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
        // Tick 960 is two quarter notes in, where the tempo drops from 120 to about 90 beats a
        // minute. The notes below are 240 ticks apart, so four start before the change and four at
        // or after it.
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (666667), 960);
        for (int i = 0; i < 8; ++i)
        {
            // The cast selects the overload taking a velocity of 0 to 127; a float there would be
            // read as 0 to 1. Velocities run from 40 to 110, and the four keys 36 to 39 are each
            // struck twice.
            notes.addEvent (juce::MidiMessage::noteOn (10, 36 + i % 4, (juce::uint8) (40 + 10 * i)), 240.0 * i);
            notes.addEvent (juce::MidiMessage::noteOff (10, 36 + i % 4), 240.0 * i + 60);
        }
        // Added after later notes, which is fine because the sequence inserts events by timestamp.
        notes.addEvent (juce::MidiMessage::controllerEvent (10, 64, 127), 100);
        notes.addEvent (juce::MidiMessage::pitchWheel (10, 9000), 200);
        file.addTrack (tempo);
        file.addTrack (notes);

        juce::MemoryOutputStream bytes;
        file.writeTo (bytes);
        write (out.getChildFile ("midi"), "groove.mid", bytes.getMemoryBlock());
    }

    // The resampler target's input: a channel byte, the file's and the host's rate (a byte below
    // 0xc0 picks a common rate by index; 0xff and three bytes give sixteenths of a hertz), then
    // 16-bit samples.
    juce::MemoryBlock resamplerInput (std::uint8_t channelByte, int channels, std::uint32_t fromRate, std::uint32_t toRate,
                                      int frames)
    {
        juce::MemoryOutputStream out;
        out.writeByte ((char) channelByte);
        // writeInt is little-endian, so a rate's low byte comes first, and that is the byte the
        // target tests to choose between a common and an odd rate. Index 7 becomes 07 00 00 00.
        for (const auto rate : { fromRate, toRate })
            out.writeInt ((int) rate);
        // Interleaved, frame by frame. The channel count must be the one the target derives from
        // the channel byte, or the samples land in the wrong channels. The tone peaks at 0.6, so
        // scaled values stay within 18000 and fit 16 bits.
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                out.writeShort ((short) (30000.0f * tone (i, c)));
        return out.getMemoryBlock();
    }

    void writeResamplerSeeds (const juce::File& out)
    {
        const auto folder = out.getChildFile ("resampler");
        // The 0xff ends up as the first byte written, with the sixteenths in the three after it:
        // 1000 Hz is 16000, or 0x3e80, written ff 80 3e 00. The product must fit 24 bits, so rates
        // have to stay below 1048576 Hz.
        const auto hertz = [] (double rate) { return 0xffu | ((std::uint32_t) (rate * 16.0) << 8); };
        // Positions in the target's table of common rates; reordering that table changes what
        // these seeds mean.
        constexpr std::uint32_t cd = 7, dat = 8, low = 4, high = 11; // common rates: 44.1, 48, 22.05, 96 kHz

        write (folder, "cd-to-48k.bin", resamplerInput (0, 1, cd, dat, 200));
        write (folder, "48k-to-cd-stereo.bin", resamplerInput (1, 2, dat, cd, 150));
        // From 0xe0 up, the low three bits give the channels less one: 0xe5 gives 1 + 5 = 6. Below
        // that only the lowest bit counts, so 0 is mono and 1 stereo.
        write (folder, "22k-to-96k-6ch.bin", resamplerInput (0xe5, 6, low, high, 40));
        // Three frames are enough, as a thousandfold rise in rate turns them into about 3000.
        write (folder, "1k-to-1M.bin", resamplerInput (0, 1, hertz (1000.0), hertz (1.0e6), 3));
        // The opposite extreme: 500 frames come to half a frame at 1 kHz, which exercises the
        // target's rule that a result holds at least one.
        write (folder, "1M-to-1k.bin", resamplerInput (0, 1, hertz (1.0e6), hertz (1000.0), 500));
        // 500 Hz lies outside the range the target treats as host rates, so it accepts getting
        // this sample back unconverted.
        write (folder, "500Hz-refused.bin", resamplerInput (0, 1, hertz (500.0), cd, 100));
        write (folder, "fractional-rate.bin", resamplerInput (0, 1, hertz (44100.5), dat, 100));
    }

    juce::MemoryBlock stateOf (KovaltoProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    juce::MemoryBlock kitOf (KovaltoProcessor& processor)
    {
        // The kit is saved to a file and read back, since saveKit takes a file rather than a
        // block.
        const auto file = fuzz::scratchFile (".drumkit");
        processor.saveKit (file);
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // Every attribute a pad element can carry, written out by hand so the seeds cover them even
    // where the writer leaves some out.
    std::unique_ptr<juce::XmlElement> handWrittenKit (const juce::String& rootTag)
    {
        auto root = std::make_unique<juce::XmlElement> (rootTag);
        if (rootTag == "KovaltoKit")
            root->setAttribute ("version", "1.0");
        // Must agree with the number of pads the loop below adds.
        root->setAttribute ("numPads", 3);

        const auto samples = fuzz::referenceSampleFolder();
        // One path per pad: a single file, a folder, and a file that should not exist.
        const juce::String paths[] = { samples.getChildFile ("kick.wav").getFullPathName(),
                                       samples.getChildFile ("layers").getFullPathName(), "/nonexistent/x.wav" };

        for (int i = 0; i < 3; ++i)
        {
            auto* pad = root->createNewChildElement ("Pad");
            pad->setAttribute ("index", i);
            pad->setAttribute ("name", "Pad " + juce::String (i));
            pad->setAttribute ("midiNote", 36 + i);
            pad->setAttribute ("volume", 0.8);
            pad->setAttribute ("pan", -0.25);
            pad->setAttribute ("pitch", 3.5);
            pad->setAttribute ("oneShot", i % 2);
            pad->setAttribute ("chokeGroup", i == 2 ? 1 : -1);
            pad->setAttribute ("attack", 0.001);
            pad->setAttribute ("decay", 0.1);
            pad->setAttribute ("sustain", 0.7);
            pad->setAttribute ("release", 0.05);
            pad->setAttribute ("colour", -16711800);
            pad->setAttribute ("filterCutoff", 2000.0);
            pad->setAttribute ("filterResonance", 2.0);
            pad->setAttribute ("samplePath", paths[i]);
        }
        return root;
    }

    void writeStateAndKitSeeds (const juce::File& out)
    {
        const auto stateFolder = out.getChildFile ("state");
        const auto kitFolder = out.getChildFile ("kit");

        KovaltoProcessor processor;
        // The default seeds have to be taken before the samples are loaded below, as the same
        // processor is reused for the loaded ones.
        write (stateFolder, "default.state", stateOf (processor));
        write (kitFolder, "default.drumkit", kitOf (processor));

        const auto samples = fuzz::referenceSampleFolder();
        processor.loadSampleIntoPad (0, samples.getChildFile ("kick.wav"));
        processor.loadSampleIntoPad (1, samples.getChildFile ("layers"));
        // These edits must precede the two writes below to appear in them. Pads 1 and 2 share a
        // choke group.
        processor.pads[1].pitch = -5.0f;
        processor.pads[1].chokeGroup = 2;
        processor.pads[2].chokeGroup = 2;
        processor.pads[2].oneShot = false;
        write (stateFolder, "loaded.state", stateOf (processor));
        write (kitFolder, "loaded.drumkit", kitOf (processor));

        juce::MemoryBlock handState;
        // The state seed needs JUCE's binary wrapping around the XML, whereas the kit seed below
        // is plain XML text.
        juce::AudioProcessor::copyXmlToBinary (*handWrittenKit ("KovaltoState"), handState);
        write (stateFolder, "hand-written.state", handState);

        const auto kitText = handWrittenKit ("KovaltoKit")->toString();
        // The byte count leaves out the terminating null, so the file ends with the text. The
        // block copies the bytes while kitText still owns them.
        write (kitFolder, "hand-written.drumkit", juce::MemoryBlock (kitText.toRawUTF8(), kitText.getNumBytesAsUTF8()));
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kovalto_fuzz_seeds <output folder>\n";
        return 2;
    }

    fuzz::initialise();
    // A relative argument is resolved against the working directory; an absolute path is used as
    // given.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    writeSampleSeeds (out);
    writeResamplerSeeds (out);
    writeMidiSeeds (out);
    writeStateAndKitSeeds (out);
    fuzz::writeKitFormatSeeds (out);
    std::cout << "seeds written to " << out.getFullPathName() << "\n";
    return 0;
}
