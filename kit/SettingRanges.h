#pragma once

// The range, default and step of each setting the editor's knobs and the host's parameters
// both edit: one definition, so a knob and its parameter can never disagree about what a
// setting may be.
struct SettingRange
{
    // Doubles, as the knobs take them; the settings themselves are floats.
    double minimum, maximum, defaultValue;
    double step;             // what the knob snaps to; hosts move the parameter freely
    double midPoint = 0.0;   // the value at the middle of the knob's travel; 0: linear travel

    bool isSkewed() const noexcept { return midPoint > minimum && midPoint < maximum; }
};

namespace SettingRanges
{
    // Master strip.
    inline constexpr SettingRange masterVolume { 0.0, 2.0, 1.0, 0.01 };  // linear gain
    inline constexpr SettingRange masterPan { -1.0, 1.0, 0.0, 0.01 };    // -1 left .. +1 right
    inline constexpr SettingRange masterTune { -12.0, 12.0, 0.0, 0.1 };  // semitones

    // A pad's sound.
    inline constexpr SettingRange padVolume { 0.0, 2.0, 1.0, 0.01 };     // linear gain
    inline constexpr SettingRange padPan { -1.0, 1.0, 0.0, 0.01 };
    inline constexpr SettingRange padPitch { -24.0, 24.0, 0.0, 0.1 };    // semitones
    inline constexpr SettingRange padCutoff { 20.0, 20000.0, 20000.0, 1.0, 1000.0 }; // Hz
    inline constexpr SettingRange padResonance { 0.1, 10.0, 0.707, 0.01 };           // Q
    inline constexpr SettingRange padAttack { 0.0, 1.0, 0.001, 0.001 };  // seconds
    inline constexpr SettingRange padDecay { 0.0, 2.0, 0.1, 0.01 };      // seconds
    inline constexpr SettingRange padSustain { 0.0, 1.0, 1.0, 0.01 };    // level
    inline constexpr SettingRange padRelease { 0.0, 2.0, 0.05, 0.01 };   // seconds
}
