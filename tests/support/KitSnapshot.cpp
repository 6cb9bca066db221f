/*
 * Turns pads and whole kits into line-by-line text for comparison, and builds the pad settings and
 * state chunks that tests feed in. describeKit writes the master values and then calls describePad
 * for each pad, with numbers going through one formatter so that equal floats give equal text. In
 * the other direction padWithEverySetting derives a description from a seed, and setEverySetting
 * puts that description on a live pad. Since the seed alone decides the values, a test can rebuild
 * the expected settings instead of storing them.
 */
#include "KitSnapshot.h"

#include "engine/PadDescription.h"

#include <cstdio>

namespace fixtures
{
    namespace
    {
        // Nine significant digits: enough to tell any two floats apart.
        juce::String number (double value)
        {
            // The longest result, such as -1.23456789e-308, takes 16 characters, so 32 leave room
            // for it and the terminator.
            char text[32];
            std::snprintf (text, sizeof (text), "%.9g", value);
            return text;
        }
    }

    juce::String describePad (const DrumPad& pad, SampleIdentity identity)
    {
        // One "key=value" line per setting in a fixed order, so two snapshots differ exactly on
        // the lines whose settings differ. The fields are atomics read one after another; the text
        // is one consistent state only while nothing else is changing the pad.
        juce::StringArray lines;
        lines.add ("name=" + pad.name);
        lines.add ("midiNote=" + juce::String (pad.midiNote.load()));
        lines.add ("volume=" + number (pad.volume.load()));
        lines.add ("pan=" + number (pad.pan.load()));
        lines.add ("pitch=" + number (pad.pitch.load()));
        // The cast prints the flag as 0 or 1.
        lines.add ("oneShot=" + juce::String ((int) pad.oneShot.load()));
        lines.add ("chokeGroup=" + juce::String (pad.chokeGroup.load()));
        lines.add ("outputBus=" + juce::String (pad.outputBus.load()));
        lines.add ("velocityTracking=" + number (pad.velocityTracking.load()));
        lines.add ("colour=" + pad.colour.toString());
        lines.add ("attack=" + number (pad.attack.load()));
        lines.add ("decay=" + number (pad.decay.load()));
        lines.add ("sustain=" + number (pad.sustain.load()));
        lines.add ("release=" + number (pad.release.load()));
        lines.add ("filterCutoff=" + number (pad.filterCutoff.load()));
        lines.add ("filterResonance=" + number (pad.filterResonance.load()));
        lines.add ("compressorEnabled=" + juce::String ((int) pad.compressorEnabled.load()));
        lines.add ("compressorThreshold=" + number (pad.compressorThreshold.load()));
        lines.add ("compressorRatio=" + number (pad.compressorRatio.load()));
        lines.add ("eqEnabled=" + juce::String ((int) pad.eqEnabled.load()));
        lines.add ("eqLowGain=" + number (pad.eqLowGain.load()));
        lines.add ("eqMidGain=" + number (pad.eqMidGain.load()));
        lines.add ("eqHighGain=" + number (pad.eqHighGain.load()));
        lines.add ("distortionEnabled=" + juce::String ((int) pad.distortionEnabled.load()));
        lines.add ("distortionDrive=" + number (pad.distortionDrive.load()));
        lines.add ("distortionMix=" + number (pad.distortionMix.load()));
        lines.add ("reverbEnabled=" + juce::String ((int) pad.reverbEnabled.load()));
        lines.add ("reverbSize=" + number (pad.reverbSize.load()));
        lines.add ("reverbDecay=" + number (pad.reverbDecay.load()));
        lines.add ("velocityCurve=" + juce::String (pad.velocityCurve.load()));
        lines.add ("panLaw=" + juce::String (pad.panLaw.load()));
        lines.add ("envelopeShape=" + juce::String (pad.envelopeShape.load()));
        lines.add ("envelopeDelay=" + number (pad.envelopeDelay.load()));
        lines.add ("envelopeHold=" + number (pad.envelopeHold.load()));
        lines.add ("chokeMode=" + juce::String (pad.chokeMode.load()));
        lines.add ("chokeTime=" + number (pad.chokeTime.load()));
        lines.add ("layerChoice=" + juce::String (pad.layerChoice.load()));
        lines.add ("roundRobin=" + juce::String (pad.roundRobin.load()));
        lines.add ("randomGain=" + number (pad.randomGain.load()));
        lines.add ("randomPitch=" + number (pad.randomPitch.load()));
        lines.add ("samplePath=" + pad.samplePath.getFullPathName());

        juce::String samples;
        // A pad with no sample set still gets its line, as a bare "samples=".
        if (auto set = pad.getSampleSet())
        {
            // The address separates two sets built from the same files, which otherwise read the
            // same. It means something only within one run, so such a snapshot cannot be kept as
            // expected text.
            if (identity == SampleIdentity::exactObjects)
                samples << "set@" << juce::String::toHexString ((juce::pointer_sized_int) set.get()) << " ";

            for (const auto* layer : set->layers)
            {
                // A layer from 0 to 0.5 holding Kick-1.wav with 400 frames reads "[0..0.5:
                // Kick-1.wav/400]". Layers follow each other in stored order, so reordering them
                // also changes the text.
                samples << "[" << number (layer->velocityLow) << ".." << number (layer->velocityHigh) << ":";
                for (const auto* sample : layer->samples)
                    samples << " " << sample->file.getFileName() << "/" << sample->getNumFrames();
                samples << "]";
            }
        }
        lines.add ("samples=" + samples);
        return lines.joinIntoString ("\n");
    }

    juce::String describeKit (const KovaltoProcessor& processor, SampleIdentity identity)
    {
        juce::String text;
        text << "numPads=" << processor.getNumPads() << "\n"
             << "masterVolume=" << number (processor.masterVolume.load()) << "\n"
             << "masterPan=" << number (processor.masterPan.load()) << "\n"
             << "masterTune=" << number (processor.masterTune.load()) << "\n"
             << "limiterEnabled=" << (int) processor.limiterEnabled.load() << "\n";

        // The loop covers the whole pads container, not just the first getNumPads(), so a stray
        // change to a pad beyond the count in use shows up too.
        for (size_t i = 0; i < processor.pads.size(); ++i)
            text << "-- pad " << (int) i << "\n" << describePad (processor.pads[i], identity) << "\n";

        return text;
    }

    KitPadDescription padWithEverySetting (int seed)
    {
        // Values a float cannot hold exactly as decimals (0.1 and the like) show up any loss in the
        // text round trip; all within the settings' ranges for seeds up to 19.
        const float s = (float) seed;
        KitPadDescription pad;
        // The quotes, angle brackets and ampersand all have to be escaped in XML, so a name
        // written raw would not survive a round trip.
        pad.name = "Pad \"" + juce::String (seed) + "\" <&>";
        pad.midiNote = 40 + seed;
        pad.volume = 0.3f + 0.01f * s;
        pad.pan = -0.7f + 0.07f * s;
        pad.pitch = -3.3f + 0.7f * s;
        // Settings with few possible values repeat across seeds: this one alternates, and the
        // choke group comes round again every five. Two seeds are told apart by the settings that
        // grow with the seed.
        pad.oneShot = (seed % 2) == 0;
        pad.chokeGroup = seed % 5;
        // Each of the four bytes rises by the seed without carrying into the next: seed 1 gives
        // 0x81133557 and seed 19 gives 0x93254769.
        pad.colour = 0x80123456u + (juce::uint32) seed * 0x01010101u;
        pad.attack = 0.011f * (s + 1.0f);
        pad.decay = 0.37f + 0.07f * s;
        // This one falls as the seed grows, to 0.41 at seed 19.
        pad.sustain = 0.6f - 0.01f * s;
        pad.release = 0.21f + 0.07f * s;
        pad.filterCutoff = 1234.5f + s;
        pad.filterResonance = 2.2f + 0.1f * s;
        pad.compressorEnabled = true;
        pad.compressorThreshold = -20.5f + s;
        pad.compressorRatio = 6.1f + 0.7f * s;
        pad.eqEnabled = true;
        pad.eqLowGain = 3.1f + 0.1f * s;
        pad.eqMidGain = -4.7f + 0.1f * s;
        pad.eqHighGain = 1.9f + 0.1f * s;
        pad.distortionEnabled = true;
        pad.distortionDrive = 0.33f + 0.01f * s;
        pad.distortionMix = 0.44f + 0.01f * s;
        pad.reverbEnabled = true;
        pad.reverbSize = 0.71f + 0.01f * s;
        pad.reverbDecay = 0.29f + 0.01f * s;
        pad.velocityTracking = 0.93f - 0.03f * s;
        // Gives 1 or 2 and never 0; chokeMode below does the same.
        pad.velocityCurve = 1 + seed % 2;
        pad.panLaw = 1;
        pad.envelopeShape = 1;
        pad.envelopeDelay = 0.0013f * (s + 1.0f);
        pad.envelopeHold = 0.017f * (s + 1.0f);
        pad.chokeMode = 1 + seed % 2;
        pad.chokeTime = 0.031f + 0.01f * s;
        pad.layerChoice = 1;
        pad.roundRobin = 1;
        pad.randomGain = 1.3f + 0.1f * s;
        pad.randomPitch = 11.1f + s;
        return pad;
    }

    void setEverySetting (DrumPad& pad, int seed)
    {
        // The pad's own bus and voice count stay: the tests that use this predate them.
        auto settings = padWithEverySetting (seed);
        // The description comes with its own bus and voice count, so the pad's current ones must
        // be copied in before the settings are applied.
        settings.outputBus = pad.outputBus.load();
        settings.voices = pad.voices.load();
        PadDescription::applySettings (settings, pad);
    }

    juce::MemoryBlock chunkFromText (const juce::String& xmlText)
    {
        // The text must be well-formed XML, as the parsed document is dereferenced below.
        auto xml = juce::parseXML (xmlText);
        jassert (xml != nullptr);
        juce::MemoryBlock block;
        // Wraps the XML in the binary header that JUCE's getXmlFromBinary looks for; the bare text
        // would not be recognised as a chunk.
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }
}
