#include "FuzzSupport.h"

#include "support/WavFixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz
{
    void initialise()
    {
        // Kept for the whole run; never destroyed, so libFuzzer's exit does not race it.
        static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (juceInitialiser);

        const auto folder = referenceSampleFolder();
        const auto layers = folder.getChildFile ("layers");

        if (! layers.getChildFile ("Snare_F.wav").existsAsFile())
        {
            layers.createDirectory();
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
        static const auto folder = [] {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kovalto-fuzz-scratch-" + juce::String ((int) getpid()));
            f.createDirectory();
            return f;
        }();
        return folder.getChildFile ("input" + extension);
    }

    void require (bool condition, const char* what)
    {
        if (condition)
            return;

        std::fprintf (stderr, "kovalto fuzz check failed: %s\n", what);
        std::abort();
    }

    void checkPads (const KovaltoProcessor& processor)
    {
        const int numPads = processor.getNumPads();
        require (numPads >= 0 && numPads <= KovaltoProcessor::maxPads, "numPads out of range");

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
        constexpr int blockSize = 64;
        processor.prepareToPlay (44100.0, blockSize);

        juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, blockSize);

        for (int block = 0; block < 3; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                for (int i = 0; i < processor.getNumPads(); ++i)
                    midi.addEvent (juce::MidiMessage::noteOn (1, juce::jlimit (0, 127, processor.pads[(size_t) i].midiNote.load()),
                                                              (juce::uint8) 100),
                                   i % blockSize);

            processor.processBlock (buffer, midi);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    require (std::isfinite (buffer.getSample (c, i)), "non-finite output");
        }

        processor.releaseResources();
    }
}
