/*
 * Copies a pad's settings into a plain description and back, through one list of paired member
 * pointers that both directions walk. Reading loads each atomic into its field, and applying
 * stores each field into its atomic. A setting left out of the list would therefore be neither
 * saved nor restored. Name and colour go by way of the pad's label, and the sample source is only
 * read here, never applied.
 */
#include "PadDescription.h"

#include "pad/DrumPad.h"

namespace
{
    // Every setting the pad stores as an atomic, with its description field.
    template <typename Visit>
    void forEachAtomicSetting (Visit&& visit)
    {
        // A pair holds pointers to members, not values, so the same line serves a read and a write
        // on whatever pad and description the visitor binds it to. Visitors take auto parameters,
        // as the pointer types may differ from pair to pair.
        visit (&KitPadDescription::midiNote, &DrumPad::midiNote);
        visit (&KitPadDescription::volume, &DrumPad::volume);
        visit (&KitPadDescription::pan, &DrumPad::pan);
        visit (&KitPadDescription::pitch, &DrumPad::pitch);
        visit (&KitPadDescription::oneShot, &DrumPad::oneShot);
        visit (&KitPadDescription::chokeGroup, &DrumPad::chokeGroup);
        visit (&KitPadDescription::outputBus, &DrumPad::outputBus);
        visit (&KitPadDescription::voices, &DrumPad::voices);
        visit (&KitPadDescription::velocityTracking, &DrumPad::velocityTracking);
        visit (&KitPadDescription::velocityCurve, &DrumPad::velocityCurve);
        visit (&KitPadDescription::panLaw, &DrumPad::panLaw);
        visit (&KitPadDescription::envelopeShape, &DrumPad::envelopeShape);
        visit (&KitPadDescription::envelopeDelay, &DrumPad::envelopeDelay);
        visit (&KitPadDescription::envelopeHold, &DrumPad::envelopeHold);
        visit (&KitPadDescription::chokeMode, &DrumPad::chokeMode);
        visit (&KitPadDescription::chokeTime, &DrumPad::chokeTime);
        visit (&KitPadDescription::layerChoice, &DrumPad::layerChoice);
        visit (&KitPadDescription::roundRobin, &DrumPad::roundRobin);
        visit (&KitPadDescription::randomGain, &DrumPad::randomGain);
        visit (&KitPadDescription::randomPitch, &DrumPad::randomPitch);
        visit (&KitPadDescription::attack, &DrumPad::attack);
        visit (&KitPadDescription::decay, &DrumPad::decay);
        visit (&KitPadDescription::sustain, &DrumPad::sustain);
        visit (&KitPadDescription::release, &DrumPad::release);
        visit (&KitPadDescription::filterCutoff, &DrumPad::filterCutoff);
        visit (&KitPadDescription::filterResonance, &DrumPad::filterResonance);
        visit (&KitPadDescription::compressorEnabled, &DrumPad::compressorEnabled);
        visit (&KitPadDescription::compressorThreshold, &DrumPad::compressorThreshold);
        visit (&KitPadDescription::compressorRatio, &DrumPad::compressorRatio);
        visit (&KitPadDescription::eqEnabled, &DrumPad::eqEnabled);
        visit (&KitPadDescription::eqLowGain, &DrumPad::eqLowGain);
        visit (&KitPadDescription::eqMidGain, &DrumPad::eqMidGain);
        visit (&KitPadDescription::eqHighGain, &DrumPad::eqHighGain);
        visit (&KitPadDescription::distortionEnabled, &DrumPad::distortionEnabled);
        visit (&KitPadDescription::distortionDrive, &DrumPad::distortionDrive);
        visit (&KitPadDescription::distortionMix, &DrumPad::distortionMix);
        visit (&KitPadDescription::reverbEnabled, &DrumPad::reverbEnabled);
        visit (&KitPadDescription::reverbSize, &DrumPad::reverbSize);
        visit (&KitPadDescription::reverbDecay, &DrumPad::reverbDecay);
    }
}

// Each atomic is loaded on its own, so a description taken while another thread changes settings
// can mix old and new values.
KitPadDescription PadDescription::of (const DrumPad& pad)
{
    KitPadDescription description;
    // Fetched once, so name and colour come from the same label.
    const auto label = pad.getLabel();
    description.name = label.name;
    // Kept as a packed 32-bit ARGB number, from which applySettings rebuilds the colour: opaque
    // red is 0xffff0000.
    description.colour = label.colour.getARGB();

    forEachAtomicSetting ([&] (auto field, auto setting) { description.*field = (pad.*setting).load(); });

    description.sample = pad.getSampleSource();
    return description;
}

// The sample field of the description is ignored, and values are stored as they come, with no
// clamping here.
void PadDescription::applySettings (const KitPadDescription& description, DrumPad& pad)
{
    pad.setLabel (description.name, juce::Colour (description.colour));
    forEachAtomicSetting ([&] (auto field, auto setting) { (pad.*setting).store (description.*field); });
}
