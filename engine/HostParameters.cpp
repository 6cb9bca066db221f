#include "HostParameters.h"

#include "KovaltoProcessor.h"

namespace
{
    struct PadSettingInfo
    {
        const char* idSuffix;
        const char* nameSuffix;
        const FloatSettingRange& range;
        ValueUnit unit;
        std::atomic<float> DrumPad::* field;
    };

    // In HostParameters::PadSetting order. The IDs never change: hosts find saved automation by them.
    const PadSettingInfo padSettings[] = {
        { "volume",    "Volume",    PadSettingRanges::volume,    ValueUnit::gainDecibels, &DrumPad::volume },
        { "pan",       "Pan",       PadSettingRanges::pan,       ValueUnit::pan,          &DrumPad::pan },
        { "pitch",     "Pitch",     PadSettingRanges::pitch,     ValueUnit::semitones,    &DrumPad::pitch },
        { "cutoff",    "Cutoff",    PadSettingRanges::filterCutoff,    ValueUnit::hertz,        &DrumPad::filterCutoff },
        { "resonance", "Resonance", PadSettingRanges::filterResonance, ValueUnit::factor,       &DrumPad::filterResonance },
        { "attack",    "Attack",    PadSettingRanges::attack,    ValueUnit::seconds,      &DrumPad::attack },
        { "decay",     "Decay",     PadSettingRanges::decay,     ValueUnit::seconds,      &DrumPad::decay },
        { "sustain",   "Sustain",   PadSettingRanges::sustain,   ValueUnit::percent,      &DrumPad::sustain },
        { "release",   "Release",   PadSettingRanges::release,   ValueUnit::seconds,      &DrumPad::release },
    };

    static_assert (std::size (padSettings) == HostParameters::numPadSettings);
    static_assert (HostParameters::numPads == KovaltoProcessor::maxPads);

    template <typename... Args>
    SettingParameter* addTo (juce::AudioProcessorParameterGroup& group, Args&&... args)
    {
        auto parameter = std::make_unique<SettingParameter> (std::forward<Args> (args)...);
        auto* raw = parameter.get();
        group.addChild (std::move (parameter));
        return raw;
    }
}

juce::String HostParameters::padParameterId (int padIndex, PadSetting setting)
{
    return "pad" + juce::String (padIndex + 1) + "_" + padSettings[setting].idSuffix;
}

juce::String HostParameters::padParameterName (int padIndex, PadSetting setting)
{
    return "Pad " + juce::String (padIndex + 1) + " " + padSettings[setting].nameSuffix;
}

HostParameters::HostParameters (KovaltoProcessor& processor)
{
    auto masterGroup = std::make_unique<juce::AudioProcessorParameterGroup> ("master", "Master", "|");
    master = { addTo (*masterGroup, "masterVolume", "Master Volume", PadSettingRanges::masterVolume, ValueUnit::gainDecibels, processor.masterVolume),
               addTo (*masterGroup, "masterPan", "Master Pan", PadSettingRanges::masterPan, ValueUnit::pan, processor.masterPan),
               addTo (*masterGroup, "masterTune", "Master Tune", PadSettingRanges::masterTune, ValueUnit::semitones, processor.masterTune),
               addTo (*masterGroup, "limiter", "Limiter", true, processor.limiterEnabled) };
    processor.addParameterGroup (std::move (masterGroup));

    for (int i = 0; i < numPads; ++i)
    {
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("pad" + juce::String (i + 1),
                                                                           "Pad " + juce::String (i + 1), "|");
        auto& pad = processor.pads[(size_t) i];

        for (int s = 0; s < numPadSettings; ++s)
        {
            const auto setting = (PadSetting) s;
            const auto& info = padSettings[s];
            pads[(size_t) i][(size_t) s] = addTo (*group, padParameterId (i, setting), padParameterName (i, setting),
                                                  info.range, info.unit, pad.*info.field);
        }

        processor.addParameterGroup (std::move (group));
    }
}

void HostParameters::notifyHostOfChanges()
{
    for (auto* parameter : master)
        parameter->notifyHostIfChanged();

    for (auto& pad : pads)
        for (auto* parameter : pad)
            parameter->notifyHostIfChanged();
}
