#pragma once

#include "KitDescription.h"

// Every stored setting of a pad but its samples, once each, in the order documents write them:
// the name documents store it under, its member in the description, and the range a value read
// is held to (none for the name, note, colour and switches). The description's comparison and
// its range holding and the "Pad" element's writer and reader all walk this list, so a new
// setting is added here and in the description, and nowhere else in kit/ or formats/.
namespace PadSettingFields
{
    struct Unranged {};

    // Calls visit (name, member pointer, range) for each setting.
    template <typename Visit>
    void forEach (Visit&& visit)
    {
        namespace R = PadSettingRanges;
        using P = KitPadDescription;

        visit ("name", &P::name, Unranged {});
        visit ("midiNote", &P::midiNote, Unranged {});
        visit ("volume", &P::volume, R::volume);
        visit ("pan", &P::pan, R::pan);
        visit ("pitch", &P::pitch, R::pitch);
        visit ("oneShot", &P::oneShot, Unranged {});
        visit ("chokeGroup", &P::chokeGroup, R::chokeGroup);
        visit ("attack", &P::attack, R::attack);
        visit ("decay", &P::decay, R::decay);
        visit ("sustain", &P::sustain, R::sustain);
        visit ("release", &P::release, R::release);
        visit ("colour", &P::colour, Unranged {});
        visit ("filterCutoff", &P::filterCutoff, R::filterCutoff);
        visit ("filterResonance", &P::filterResonance, R::filterResonance);
        visit ("compressorEnabled", &P::compressorEnabled, Unranged {});
        visit ("compressorThreshold", &P::compressorThreshold, R::compressorThreshold);
        visit ("compressorRatio", &P::compressorRatio, R::compressorRatio);
        visit ("eqEnabled", &P::eqEnabled, Unranged {});
        visit ("eqLowGain", &P::eqLowGain, R::eqGain);
        visit ("eqMidGain", &P::eqMidGain, R::eqGain);
        visit ("eqHighGain", &P::eqHighGain, R::eqGain);
        visit ("distortionEnabled", &P::distortionEnabled, Unranged {});
        visit ("distortionDrive", &P::distortionDrive, R::distortionDrive);
        visit ("distortionMix", &P::distortionMix, R::distortionMix);
        visit ("reverbEnabled", &P::reverbEnabled, Unranged {});
        visit ("reverbSize", &P::reverbSize, R::reverbSize);
        visit ("reverbDecay", &P::reverbDecay, R::reverbDecay);
        visit ("outputBus", &P::outputBus, R::outputBus);
        visit ("voices", &P::voices, R::voices);
        visit ("velocityTracking", &P::velocityTracking, R::velocityTracking);
        visit ("velocityCurve", &P::velocityCurve, R::velocityCurve);
        visit ("panLaw", &P::panLaw, R::panLaw);
        visit ("envelopeShape", &P::envelopeShape, R::envelopeShape);
        visit ("envelopeDelay", &P::envelopeDelay, R::envelopeDelay);
        visit ("envelopeHold", &P::envelopeHold, R::envelopeHold);
        visit ("chokeMode", &P::chokeMode, R::chokeMode);
        visit ("chokeTime", &P::chokeTime, R::chokeTime);
        visit ("layerChoice", &P::layerChoice, R::layerChoice);
        visit ("roundRobin", &P::roundRobin, R::roundRobin);
        visit ("randomGain", &P::randomGain, R::randomGain);
        visit ("randomPitch", &P::randomPitch, R::randomPitch);
    }
}
