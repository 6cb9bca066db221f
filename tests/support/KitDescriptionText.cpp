/*
 * Flattens a pad description into one line of text that tests can compare as a string. describe()
 * writes the settings and leaves the sample part to describeLayers(), which lists each layer's
 * velocity range and samples. Both pass fractional values through number(), so tiny float errors
 * do not reach the text.
 */
#include "KitDescriptionText.h"

#include <cmath>

namespace fixtures
{
    namespace
    {
        juce::String number (double value)
        {
            const double rounded = std::round (value * 1000.0) / 1000.0;
            // A small negative such as -0.0004 rounds to minus zero, which compares equal to 0.0
            // and is replaced, so no "-0" is printed.
            return juce::String (rounded == 0.0 ? 0.0 : rounded);
        }
    }

    juce::String describeLayers (const KitSampleSource& source, const juce::File& folder)
    {
        juce::StringArray layers;

        for (const auto& layer : source.layers)
        {
            juce::StringArray samples;
            // Negative numbers bring their own sign, so only a plus is added: 0 gives "+0st", -2
            // gives "-2st".
            for (const auto& sample : layer.samples)
                samples.add (sample.path.getRelativePathFrom (folder) + " " + number (sample.gainDb) + "dB "
                             + (sample.pitchSemitones >= 0 ? "+" : "") + number (sample.pitchSemitones) + "st");

            layers.add (number (layer.velocityLow) + "-" + number (layer.velocityHigh) + ": " + samples.joinIntoString (", "));
        }

        // A source may have a path of its own; it comes last, after the layers. With neither, the
        // result is "[]".
        if (source.path != juce::File())
            layers.add ("path " + source.path.getRelativePathFrom (folder));

        return "[" + layers.joinIntoString (" | ") + "]";
    }

    juce::String describe (const KitPadDescription& pad, const juce::File& folder)
    {
        return pad.name + " note=" + juce::String (pad.midiNote) + " vol=" + number (pad.volume) + " pan=" + number (pad.pan)
             + " pitch=" + number (pad.pitch) + " choke=" + juce::String (pad.chokeGroup) + " bus=" + juce::String (pad.outputBus)
             + " voices=" + juce::String (pad.voices) + " oneShot=" + juce::String ((int) pad.oneShot)
             + " adsr=" + number (pad.attack) + "/" + number (pad.decay) + "/" + number (pad.sustain) + "/" + number (pad.release)
             + " layers=" + describeLayers (pad.sample, folder);
    }
}
