#include "XmlValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace
{
    std::string numberText (const juce::XmlElement& element, const juce::Identifier& name)
    {
        auto text = element.getStringAttribute (name).trim();

        if (text.startsWithChar ('+'))
            text = text.substring (1);

        return text.toStdString();
    }

    // Whole numbers saturate instead of wrapping, so "99999999999" cannot turn into a small or
    // negative value by accident.
    std::optional<juce::int64> parseWholeNumber (const juce::XmlElement& element, const juce::Identifier& name)
    {
        if (! element.hasAttribute (name))
            return std::nullopt;

        const auto text = numberText (element, name);
        juce::int64 value = 0;
        const auto result = std::from_chars (text.data(), text.data() + text.size(), value);

        if (result.ec == std::errc::result_out_of_range)
            return text.front() == '-' ? std::numeric_limits<juce::int64>::min() : std::numeric_limits<juce::int64>::max();

        if (result.ec != std::errc())
            return std::nullopt;

        return value;
    }
}

int XmlValues::getInt (const juce::XmlElement& element, const juce::Identifier& name, int defaultValue)
{
    const auto value = parseWholeNumber (element, name);

    if (! value.has_value())
        return defaultValue;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), *value);
}

float XmlValues::getFloat (const juce::XmlElement& element, const juce::Identifier& name, float defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    // from_chars ignores the locale the host may have set, and reports overflow instead of
    // misbehaving on absurd exponents.
    const auto text = numberText (element, name);
    double value = 0.0;
    const auto result = std::from_chars (text.data(), text.data() + text.size(), value);

    if (result.ec != std::errc() || ! std::isfinite (value)
        || std::abs (value) > (double) std::numeric_limits<float>::max())
        return defaultValue;

    return (float) value;
}

bool XmlValues::getBool (const juce::XmlElement& element, const juce::Identifier& name, bool defaultValue)
{
    return element.getBoolAttribute (name, defaultValue);
}

juce::uint32 XmlValues::getArgb (const juce::XmlElement& element, const juce::Identifier& name, juce::uint32 defaultValue)
{
    const auto value = parseWholeNumber (element, name);

    if (! value.has_value() || *value < (juce::int64) std::numeric_limits<juce::int32>::min()
        || *value > (juce::int64) std::numeric_limits<juce::uint32>::max())
        return defaultValue;

    return (juce::uint32) *value;
}

void XmlValues::setFloat (juce::XmlElement& element, const juce::Identifier& name, float value)
{
    element.setAttribute (name, (double) value);
}

void XmlValues::setBool (juce::XmlElement& element, const juce::Identifier& name, bool value)
{
    element.setAttribute (name, value ? 1 : 0);
}

void XmlValues::setArgb (juce::XmlElement& element, const juce::Identifier& name, juce::uint32 argb)
{
    element.setAttribute (name, (int) argb);
}
