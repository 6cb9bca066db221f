/*
 * Builds the host's parameter list from one table of pad settings, with the master strip's four
 * parameters written out by hand. The constructor creates each parameter over an atomic of the
 * processor or of a pad, hands it to the processor inside a group, and keeps a plain pointer to
 * it. The two notifying methods later walk those pointers, so they rely on the constructor having
 * filled every slot.
 */
#include "HostParameters.h"

#include "KovaltoProcessor.h"

namespace
{
    // A parameter's version hint: the plug-in version it first appeared in.
    constexpr int firstVersion = 1;

    // One row describes a setting for all pads; the pad index is supplied when the parameter is
    // made.
    struct PadSettingInfo
    {
        const char* idSuffix;
        const char* nameSuffix;
        const FloatSettingRange& range;
        ValueUnit unit;
        // Names the member, not one pad's value: it becomes a real atomic once applied to a pad
        // with .* in the constructor.
        std::atomic<float> DrumPad::* field;
        // Besides being the version hint, this decides whether the parameter sits in its pad's
        // group or in a later group for the setting.
        int version;
    };

    // In HostParameters::PadSetting order. The IDs never change: hosts find saved automation by them.
    const PadSettingInfo padSettings[] = {
        { "volume",    "Volume",    PadSettingRanges::volume,    ValueUnit::gainDecibels, &DrumPad::volume,  firstVersion },
        { "pan",       "Pan",       PadSettingRanges::pan,       ValueUnit::pan,          &DrumPad::pan,     firstVersion },
        { "pitch",     "Pitch",     PadSettingRanges::pitch,     ValueUnit::semitones,    &DrumPad::pitch,   firstVersion },
        { "cutoff",    "Cutoff",    PadSettingRanges::filterCutoff,    ValueUnit::hertz,  &DrumPad::filterCutoff,    firstVersion },
        { "resonance", "Resonance", PadSettingRanges::filterResonance, ValueUnit::factor, &DrumPad::filterResonance, firstVersion },
        { "attack",    "Attack",    PadSettingRanges::attack,    ValueUnit::seconds,      &DrumPad::attack,  firstVersion },
        { "decay",     "Decay",     PadSettingRanges::decay,     ValueUnit::seconds,      &DrumPad::decay,   firstVersion },
        { "sustain",   "Sustain",   PadSettingRanges::sustain,   ValueUnit::percent,      &DrumPad::sustain, firstVersion },
        { "release",   "Release",   PadSettingRanges::release,   ValueUnit::seconds,      &DrumPad::release, firstVersion },
        { "velocityTracking", "Velocity Tracking", PadSettingRanges::velocityTracking, ValueUnit::percent,
          &DrumPad::velocityTracking, 2 },
    };

    // Checks the number of rows only. Their order must be kept in step with the enum by hand,
    // since rows are looked up by enum value.
    static_assert (std::size (padSettings) == HostParameters::numPadSettings);
    // The constructor indexes the processor's pads up to numPads, so the two limits must agree.
    static_assert (HostParameters::numPads == KovaltoProcessor::maxPads);

    // Forwards its arguments as they came: the atomic being viewed cannot be copied and has to
    // arrive as a reference.
    template <typename... Args>
    SettingParameter* addTo (juce::AudioProcessorParameterGroup& group, Args&&... args)
    {
        auto parameter = std::make_unique<SettingParameter> (std::forward<Args> (args)...);
        // Taken before the move, which leaves the unique_ptr empty. The object itself stays where
        // it is, so the pointer remains valid while its group lives.
        auto* raw = parameter.get();
        group.addChild (std::move (parameter));
        return raw;
    }
}

juce::String HostParameters::padParameterId (int padIndex, PadSetting setting)
{
    // Pads count from 0 in code and from 1 in IDs and names, so index 0 with volume gives
    // "pad1_volume".
    return "pad" + juce::String (padIndex + 1) + "_" + padSettings[setting].idSuffix;
}

juce::String HostParameters::padParameterName (int padIndex, PadSetting setting)
{
    return "Pad " + juce::String (padIndex + 1) + " " + padSettings[setting].nameSuffix;
}

HostParameters::HostParameters (KovaltoProcessor& processor)
{
    auto masterGroup = std::make_unique<juce::AudioProcessorParameterGroup> ("master", "Master", "|");
    // The accessors in the header read this array by position, so the order here has to stay
    // volume, pan, tune, limiter.
    master = { addTo (*masterGroup, juce::ParameterID { "masterVolume", firstVersion }, "Master Volume", PadSettingRanges::masterVolume, ValueUnit::gainDecibels, processor.masterVolume),
               addTo (*masterGroup, juce::ParameterID { "masterPan", firstVersion }, "Master Pan", PadSettingRanges::masterPan, ValueUnit::pan, processor.masterPan),
               addTo (*masterGroup, juce::ParameterID { "masterTune", firstVersion }, "Master Tune", PadSettingRanges::masterTune, ValueUnit::semitones, processor.masterTune),
               addTo (*masterGroup, juce::ParameterID { "limiter", firstVersion }, "Limiter", true, processor.limiterEnabled) };
    processor.addParameterGroup (std::move (masterGroup));

    const auto add = [&] (juce::AudioProcessorParameterGroup& group, int padIndex, int s) {
        const auto setting = (PadSetting) s;
        const auto& info = padSettings[s];
        pads[(size_t) padIndex][(size_t) s] = addTo (group, juce::ParameterID { padParameterId (padIndex, setting), info.version },
                                                     padParameterName (padIndex, setting), info.range, info.unit,
                                                     processor.pads[(size_t) padIndex].*info.field);
    };

    // The first version's settings in one group per pad. Each setting added since comes after
    // them, in a group of its own holding every pad's, so no parameter listed before moves.
    for (int i = 0; i < numPads; ++i)
    {
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("pad" + juce::String (i + 1),
                                                                           "Pad " + juce::String (i + 1), "|");
        for (int s = 0; s < numPadSettings; ++s)
            if (padSettings[s].version == firstVersion)
                add (*group, i, s);

        processor.addParameterGroup (std::move (group));
    }

    // Takes exactly the settings the loop above skipped, so between them each slot of pads is
    // filled once. With nine first-version settings, pad 2's pan stands at 4 + 9 + 1 = 14,
    // counting from master volume as 0, however many settings are added here.
    for (int s = 0; s < numPadSettings; ++s)
    {
        if (padSettings[s].version == firstVersion)
            continue;

        // The setting's suffix serves as the group's ID, so it must differ from "master" and from
        // the "pad1" style IDs used above.
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (padSettings[s].idSuffix, padSettings[s].nameSuffix, "|");
        for (int i = 0; i < numPads; ++i)
            add (*group, i, s);

        processor.addParameterGroup (std::move (group));
    }
}

void HostParameters::announceEveryValue()
{
    for (auto* parameter : master)
        parameter->announceValue();

    for (auto& pad : pads)
        for (auto* parameter : pad)
            parameter->announceValue();
}

// Walks the same parameters as announceEveryValue, but leaves it to each one to decide whether its
// value has changed.
void HostParameters::notifyHostOfChanges()
{
    for (auto* parameter : master)
        parameter->notifyHostIfChanged();

    for (auto& pad : pads)
        for (auto* parameter : pad)
            parameter->notifyHostIfChanged();
}
