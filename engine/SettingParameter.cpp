#include "SettingParameter.h"

juce::NormalisableRange<float> SettingParameter::makeRange (const FloatSettingRange& r)
{
    // Hosts move a parameter freely; only the knob snaps to the step (a stepped parameter is
    // shown by hosts as a list of steps).
    juce::NormalisableRange<float> normalisable (r.minimum, r.maximum);

    if (r.isSkewed())
        normalisable.setSkewForCentre (r.midPoint);

    return normalisable;
}

SettingParameter::SettingParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                    const FloatSettingRange& settingRange, ValueUnit valueUnit, std::atomic<float>& setting)
    : RangedAudioParameter (parameterId, parameterName),
      range (makeRange (settingRange)),
      defaultPlainValue (settingRange.defaultValue),
      unit (valueUnit),
      floatSetting (&setting),
      valueHostKnows (0.0f)
{
    valueHostKnows = getPlainValue(); // what the host reads when it first lists the parameters
}

SettingParameter::SettingParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultValue,
                                    std::atomic<bool>& setting)
    : RangedAudioParameter (parameterId, parameterName),
      range (0.0f, 1.0f, 1.0f),
      defaultPlainValue (defaultValue ? 1.0f : 0.0f),
      unit (ValueUnit::onOff),
      boolSetting (&setting),
      valueHostKnows (0.0f)
{
    valueHostKnows = getPlainValue();
}

float SettingParameter::getPlainValue() const noexcept
{
    const float value = floatSetting != nullptr ? floatSetting->load (std::memory_order_relaxed)
                                                : (boolSetting->load (std::memory_order_relaxed) ? 1.0f : 0.0f);
    return range.snapToLegalValue (value);
}

float SettingParameter::legalValue (float plainValue) const noexcept
{
    if (unit == ValueUnit::onOff)
        return plainValue >= 0.5f ? 1.0f : 0.0f;

    return range.snapToLegalValue (plainValue);
}

void SettingParameter::store (float legalPlainValue) noexcept
{
    if (floatSetting != nullptr)
        floatSetting->store (legalPlainValue, std::memory_order_relaxed);
    else
        boolSetting->store (legalPlainValue >= 0.5f, std::memory_order_relaxed);

    // After the setting: whoever sees this value known also sees the setting it describes, so
    // notifyHostIfChanged never sends the host an older value than the one it set.
    valueHostKnows.store (legalPlainValue, std::memory_order_release);
}

float SettingParameter::getValue() const
{
    return range.convertTo0to1 (getPlainValue());
}

void SettingParameter::setValue (float newValue)
{
    // The host's own change: on its audio thread during playback, so two stores and nothing
    // else. A clamped proportion gives a value in the range.
    const float plainValue = range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue));
    store (unit == ValueUnit::onOff ? legalValue (plainValue) : plainValue);
}

void SettingParameter::setPlainValueNotifyingHost (float plainValue)
{
    const float legal = legalValue (plainValue);
    store (legal);
    sendValueChangedMessageToListeners (range.convertTo0to1 (legal));
}

void SettingParameter::notifyHostIfChanged()
{
    const float known = valueHostKnows.load (std::memory_order_acquire);
    const float value = getPlainValue();

    if (value == known)
        return;

    valueHostKnows.store (value, std::memory_order_relaxed);
    sendValueChangedMessageToListeners (range.convertTo0to1 (value));
}

void SettingParameter::announceValue()
{
    const float value = getPlainValue();
    valueHostKnows.store (value, std::memory_order_relaxed);
    sendValueChangedMessageToListeners (range.convertTo0to1 (value));
}

float SettingParameter::getDefaultValue() const
{
    return range.convertTo0to1 (defaultPlainValue);
}

juce::String SettingParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return ParameterText::format (unit, range.convertFrom0to1 (normalisedValue)).substring (0, maximumStringLength);
}

float SettingParameter::getValueForText (const juce::String& text) const
{
    return range.convertTo0to1 (range.snapToLegalValue (ParameterText::parse (unit, text)));
}

int SettingParameter::getNumSteps() const
{
    return unit == ValueUnit::onOff ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps();
}
