#pragma once

#include "SettingParameter.h"
#include "kit/KitDescription.h"

#include <array>

class KovaltoProcessor;

// The settings a host can automate: the master strip's, and the main sound settings of every
// pad, inactive ones included (hosts expect a parameter list that never changes). Each is a
// SettingParameter viewing the processor's or the pad's own atomic; the processor owns them.
class HostParameters
{
public:
    enum PadSetting { volume, pan, pitch, cutoff, resonance, attack, decay, sustain, release, velocityTracking, numPadSettings };
    using PadParameters = std::array<SettingParameter*, numPadSettings>;

    static constexpr int numPads = KitDescription::maxPads;

    // Creates the parameters and adds them to the processor: master first, then pad by pad, then
    // the settings added in later versions, setting by setting.
    explicit HostParameters (KovaltoProcessor& processor);

    SettingParameter& masterVolume() const noexcept { return *master[0]; }
    SettingParameter& masterPan() const noexcept { return *master[1]; }
    SettingParameter& masterTune() const noexcept { return *master[2]; }
    SettingParameter& limiter() const noexcept { return *master[3]; }

    const PadParameters& forPad (int padIndex) const noexcept { return pads[(size_t) padIndex]; }

    // Tells the host every value that changed behind its back (a restore, a kit load, a control
    // that writes a setting itself). Any thread.
    void notifyHostOfChanges();

    // Tells the host every value, changed or not. Any thread.
    void announceEveryValue();

    // "pad1_volume" and "Pad 1 Volume" for the first pad's volume.
    static juce::String padParameterId (int padIndex, PadSetting setting);
    static juce::String padParameterName (int padIndex, PadSetting setting);

private:
    std::array<SettingParameter*, 4> master {};
    std::array<PadParameters, numPads> pads {};

    JUCE_DECLARE_NON_COPYABLE (HostParameters)
};
