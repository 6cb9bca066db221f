/*
 * Gives fuzz targets what they share: a running JUCE, small WAV files to refer to, working
 * folders, a processor put back to its starting kit instead of rebuilt, and checks on pads and
 * audio. initialise() comes first, before any input is run. The checks end in require(), whose
 * abort libFuzzer reports as a crash on the current input. Folders and buffers are static and
 * outlive an input, so a target must overwrite or clear what the last one left.
 */
#include "FuzzSupport.h"

#include "support/WavFixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace fuzz
{
    void initialise()
    {
        // Kept for the whole run; never destroyed, so libFuzzer's exit does not race it.
        static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (juceInitialiser);

        const auto folder = referenceSampleFolder();
        const auto layers = folder.getChildFile ("layers");

        // Snare_F.wav is written last, so finding it means an earlier run got through the whole
        // set; a run stopped before that point leaves it absent and everything is written again.
        if (! layers.getChildFile ("Snare_F.wav").existsAsFile())
        {
            layers.createDirectory();
            // Starts at 0 and stays within 0.8: frame 5 gives 0.8 * 0.905 * 0.997, about 0.72, and
            // by frame 200 the envelope is down to about 0.015.
            const auto decaying = [] (int i) { return 0.8f * std::exp (-0.02f * (float) i) * std::sin (0.3f * (float) i); };
            fixtures::writeWav (folder.getChildFile ("kick.wav"), fixtures::makeBuffer (1, 300, decaying));
            fixtures::writeWav (layers.getChildFile ("Snare_PP.wav"), fixtures::makeBuffer (2, 200, decaying), 48000.0, 16);
            fixtures::writeWav (layers.getChildFile ("Snare_F.wav"), fixtures::makeBuffer (2, 250, decaying), 22050.0, 32);
        }
    }

    juce::File referenceSampleFolder()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kovalto-fuzz-samples");
    }

    juce::File scratchFile (const juce::String& extension)
    {
        // Made on the first call and then kept, so the same extension gives the same path for
        // every input.
        static const auto folder = privateFolder ("kovalto-fuzz-scratch");
        return folder.getChildFile ("input" + extension);
    }

    juce::File privateFolder (const juce::String& name)
    {
        const juce::File memory ("/dev/shm");
        const auto parent = memory.isDirectory() && memory.hasWriteAccess()
                                ? memory
                                : juce::File::getSpecialLocation (juce::File::tempDirectory);
        // The process id keeps fuzzers running side by side out of each other's files.
        auto folder = parent.getChildFile (name + "-" + juce::String ((int) getpid()));
        folder.createDirectory();

        // Memory is not a disk: what a run leaves goes when it ends (a crash leaves it, for a look).
        static std::vector<juce::File> made;
        // Registered once, on the first folder. The vector is constructed before the handler is
        // registered, so at exit the handler runs before the vector is destroyed.
        if (made.empty())
            std::atexit ([] { for (const auto& f : made) f.deleteRecursively(); });
        made.push_back (folder);
        return folder;
    }

    void require (bool condition, const char* what)
    {
        if (condition)
            return;

        std::fprintf (stderr, "kovalto fuzz check failed: %s\n", what);
        std::abort();
    }

    ReusedProcessor::ReusedProcessor()
    {
        processor.prepareToPlay (44100.0, blockSize);
    }

    KovaltoProcessor& ReusedProcessor::reset()
    {
        processor.applyKit (newInstanceKit, KovaltoProcessor::FailedSamples::keepTheirPaths);
        processor.reset();
        return processor;
    }

    bool ReusedProcessor::unchangedSinceReset() const
    {
        // Sees only what describeKit() reports; a change to other state goes unnoticed here.
        return processor.describeKit() == newInstanceKit;
    }

    // Run over every decoded sample of every input, so it tests the exponent bits directly and
    // skips the address checks: the buffer's own bounds are known.
    __attribute__ ((no_sanitize ("address"))) bool allFinite (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        // Infinities and NaNs are the floats whose exponent bits are all ones: 1.0f is 0x3f800000
        // and passes, infinity is 0x7f800000 and does not. numSamples must not exceed the buffer's
        // length, since nothing here would catch an overrun.
        constexpr std::uint32_t exponentBits = 0x7f800000u;
        std::uint32_t nonFinite = 0;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* data = buffer.getReadPointer (c);
            for (int i = 0; i < numSamples; ++i)
            {
                std::uint32_t bits;
                std::memcpy (&bits, data + i, sizeof (bits));
                nonFinite |= (std::uint32_t) ((bits & exponentBits) == exponentBits);
            }
        }
        return nonFinite == 0;
    }

    void checkPads (const KovaltoProcessor& processor)
    {
        const int numPads = processor.getNumPads();
        require (numPads >= 0 && numPads <= KovaltoProcessor::maxPads, "numPads out of range");

        // Goes over inactive pads too, not just the first numPads.
        for (const auto& pad : processor.pads)
        {
            const float settings[] = {
                pad.volume, pad.pan, pad.pitch, pad.attack, pad.decay, pad.sustain, pad.release,
                pad.filterCutoff, pad.filterResonance, pad.compressorThreshold, pad.compressorRatio,
                pad.eqLowGain, pad.eqMidGain, pad.eqHighGain, pad.distortionDrive, pad.distortionMix,
                pad.reverbSize, pad.reverbDecay, pad.velocityTracking,
            };

            for (const float value : settings)
                require (std::isfinite (value), "a pad setting is not finite");
        }
    }

    void playEveryActivePad (KovaltoProcessor& processor)
    {
        constexpr int blockSize = ReusedProcessor::blockSize;
        static juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, blockSize);
        static juce::MidiBuffer midi;

        for (int block = 0; block < 3; ++block)
        {
            midi.clear();
            // Notes start in the first block only; the two after it let them ring on. Each pad's
            // note falls one sample after the previous pad's, wrapping at the block's end so that
            // the position stays inside it.
            if (block == 0)
                for (int i = 0; i < processor.getNumPads(); ++i)
                    midi.addEvent (juce::MidiMessage::noteOn (1, juce::jlimit (0, 127, processor.pads[(size_t) i].midiNote.load()),
                                                              (juce::uint8) 100),
                                   i % blockSize);

            processor.processBlock (buffer, midi);
            require (allFinite (buffer, blockSize), "non-finite output");
        }
    }
}
