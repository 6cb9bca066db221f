#pragma once

#include "ParameterText.h"
#include "kit/PadSettingRanges.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A host parameter that is a view of one setting's atomic: it keeps no value of its own, so
// the setting as the engine, the kit readers and the editor see it and the parameter as the
// host sees it are always the same. A host's change is one store into the atomic (real-time
// safe); changes made elsewhere (a restored state, a loaded kit) reach the host through
// notifyHostIfChanged.
class SettingParameter : public juce::RangedAudioParameter
{
public:
    // The ID's version hint is the plug-in version the parameter first appeared in.
    SettingParameter (const juce::ParameterID& parameterId, const juce::String& name,
                      const FloatSettingRange& range, ValueUnit unit, std::atomic<float>& setting);

    // An on/off switch.
    SettingParameter (const juce::ParameterID& parameterId, const juce::String& name, bool defaultValue,
                      std::atomic<bool>& setting);

    // The setting's present value in the parameter's range (any thread).
    float getPlainValue() const noexcept;

    // A move of an editor control: stores exactly this value (clamped to the range) and tells
    // the host. Call between beginChangeGesture and endChangeGesture.
    void setPlainValueNotifyingHost (float plainValue);

    // Tells the host the setting's value if the host was last told, or last set, another one.
    // Any thread: the host's wrappers pass calls from other threads on at their next block.
    void notifyHostIfChanged();

    // Tells the host the setting's value whether or not it knows it. Any thread.
    void announceValue();

    //==== juce::RangedAudioParameter ====
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    bool isDiscrete() const override { return unit == ValueUnit::onOff; }
    bool isBoolean() const override { return unit == ValueUnit::onOff; }
    int getNumSteps() const override;

private:
    static juce::NormalisableRange<float> makeRange (const FloatSettingRange& range);
    float legalValue (float plainValue) const noexcept; // clamped; a switch's 0 or 1
    void store (float legalPlainValue) noexcept;

    const juce::NormalisableRange<float> range;
    const float defaultPlainValue;
    const ValueUnit unit;
    std::atomic<float>* const floatSetting = nullptr;
    std::atomic<bool>* const boolSetting = nullptr;

    // The setting's value as the host last set it or was told it (clamped like getPlainValue).
    std::atomic<float> valueHostKnows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingParameter)
};
