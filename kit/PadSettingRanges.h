#pragma once

#include <algorithm>
#include <cmath>

// The range of every stored setting: what the editor's knobs offer, what a host parameter spans,
// and what a value read from a state or kit file is held to.
struct FloatSettingRange
{
    float minimum, maximum;
    float step;         // the knob's step; hosts move a parameter freely
    float defaultValue; // a new pad's (or a new instance's) value
    float midPoint = 0.0f; // the value at the middle of the knob's (and parameter's) travel; 0: linear

    bool isSkewed() const noexcept { return midPoint > minimum && midPoint < maximum; }

    // A value that is not a number reads as the default.
    float clamp (float value) const noexcept
    {
        return std::isnan (value) ? defaultValue : std::clamp (value, minimum, maximum);
    }
};

struct IntSettingRange
{
    int minimum, maximum;
    int defaultValue;

    // For settings where the nearest value would be a guess (a bus that does not exist): a value
    // outside the range reads as the default instead.
    bool outsideReadsAsDefault = false;

    int clamp (int value) const noexcept
    {
        if (outsideReadsAsDefault && (value < minimum || value > maximum))
            return defaultValue;

        return std::clamp (value, minimum, maximum);
    }
};

namespace PadSettingRanges
{
    inline constexpr FloatSettingRange volume { 0.0f, 2.0f, 0.01f, 1.0f }; // gain
    inline constexpr FloatSettingRange pan { -1.0f, 1.0f, 0.01f, 0.0f };
    inline constexpr FloatSettingRange pitch { -24.0f, 24.0f, 0.1f, 0.0f }; // semitones
    inline constexpr FloatSettingRange attack { 0.0f, 1.0f, 0.001f, 0.001f }; // seconds
    inline constexpr FloatSettingRange decay { 0.0f, 2.0f, 0.01f, 0.1f };     // seconds
    inline constexpr FloatSettingRange sustain { 0.0f, 1.0f, 0.01f, 1.0f };   // level
    inline constexpr FloatSettingRange release { 0.0f, 2.0f, 0.01f, 0.05f };  // seconds
    inline constexpr FloatSettingRange filterCutoff { 20.0f, 20000.0f, 1.0f, 20000.0f, 1000.0f }; // Hz
    inline constexpr FloatSettingRange filterResonance { 0.1f, 10.0f, 0.01f, 0.707f };  // Q
    inline constexpr FloatSettingRange compressorThreshold { -60.0f, 0.0f, 0.5f, -12.0f }; // dB
    inline constexpr FloatSettingRange compressorRatio { 1.0f, 20.0f, 0.1f, 4.0f };
    inline constexpr FloatSettingRange eqGain { -12.0f, 12.0f, 0.1f, 0.0f }; // dB, each band
    inline constexpr FloatSettingRange distortionDrive { 0.0f, 1.0f, 0.01f, 0.0f };
    inline constexpr FloatSettingRange distortionMix { 0.0f, 1.0f, 0.01f, 0.0f };
    inline constexpr FloatSettingRange reverbSize { 0.0f, 1.0f, 0.01f, 0.3f };
    inline constexpr FloatSettingRange reverbDecay { 0.0f, 1.0f, 0.01f, 0.5f };
    // 1: a hit's level is its velocity; 0: every hit plays at full level (velocity still picks the layer).
    inline constexpr FloatSettingRange velocityTracking { 0.0f, 1.0f, 0.01f, 1.0f };

    // How a pad plays what a kit's own player did differently; the first of each is Kovalto's own
    // (and every kit's saved before the setting existed).
    // 0: level (1 - t) + t * velocity; 1: (1 - t) + t * velocity squared; 2: 1 - t * velocity squared
    // (soft hits louder), t the velocity tracking.
    inline constexpr IntSettingRange velocityCurve { 0, 2, 0, true };
    // 0: constant power (-3 dB each side at the centre); 1: balance (the near side at full level,
    // the far side scaled by 1 - |pan|).
    inline constexpr IntSettingRange panLaw { 0, 1, 0, true };
    // 0: linear decay, release falling by its time constant; 1: decay and release exponential,
    // 60 dB down at the end of their time, and ended there.
    inline constexpr IntSettingRange envelopeShape { 0, 1, 0, true };
    inline constexpr FloatSettingRange envelopeDelay { 0.0f, 10.0f, 0.001f, 0.0f }; // seconds before the attack
    inline constexpr FloatSettingRange envelopeHold { 0.0f, 10.0f, 0.001f, 0.0f };  // seconds at the peak
    // How a hit cut by its choke group ends: 0 through the pad's release; 1 at once (a few ms);
    // 2 a fade over chokeTime.
    inline constexpr IntSettingRange chokeMode { 0, 2, 0, true };
    inline constexpr FloatSettingRange chokeTime { 0.0f, 10.0f, 0.001f, 0.006f }; // seconds
    // 0: the first layer holding the velocity in ascending order (the lower on a shared edge),
    // else the nearest; 1: the first holding it in the kit's order, else the one above (the
    // highest below when none is above); 2: every layer holding it, at its crossfade's gain.
    inline constexpr IntSettingRange layerChoice { 0, 2, 0, true };
    // 0: each layer plays its samples in turn; 1: the pad counts its hits, and each sample
    // sounds only on its step of its sequence (a step no sample holds is silent).
    inline constexpr IntSettingRange roundRobin { 0, 1, 0, true };
    inline constexpr FloatSettingRange randomGain { 0.0f, 24.0f, 0.1f, 0.0f };    // dB: each hit up by 0..this
    inline constexpr FloatSettingRange randomPitch { 0.0f, 1200.0f, 1.0f, 0.0f }; // cents: each hit within +-this

    inline constexpr IntSettingRange voices { 1, 16, 8 };    // hits of a pad sounding at once
    inline constexpr IntSettingRange outputBus { 0, 6, 0, true }; // 0 main, 1..6 auxiliary; out of range reads as main
    inline constexpr IntSettingRange chokeGroup { -1, 127, -1 }; // -1 none; any negative number means none

    // One sample of an explicit layer list.
    inline constexpr FloatSettingRange sampleGainDb { -144.0f, 24.0f, 0.1f, 0.0f };
    inline constexpr FloatSettingRange samplePitch { -48.0f, 48.0f, 0.01f, 0.0f }; // semitones
    inline constexpr FloatSettingRange layerVelocity { 0.0f, 1.0f, 0.001f, 0.0f };
    inline constexpr IntSettingRange sampleFrame { 0, 1 << 30, 0 };   // where a sample starts (frames of its file)
    inline constexpr IntSettingRange sampleEnd { 0, 1 << 30, 0 };     // the frame it stops at; 0: its end
    inline constexpr IntSettingRange sequenceLength { 1, 100, 1 };
    inline constexpr IntSettingRange sequencePosition { 1, 100, 1 };

    // The master section.
    inline constexpr FloatSettingRange masterVolume { 0.0f, 2.0f, 0.01f, 1.0f };
    inline constexpr FloatSettingRange masterPan { -1.0f, 1.0f, 0.01f, 0.0f };
    inline constexpr FloatSettingRange masterTune { -12.0f, 12.0f, 0.1f, 0.0f }; // semitones
    // 0: constant power (states saved before the setting existed); 1: balance, unity at the centre.
    inline constexpr IntSettingRange masterPanLaw { 0, 1, 1, true };

    // The number of pads a kit has.
    inline constexpr IntSettingRange numPads { 0, 64, 12 };
}
