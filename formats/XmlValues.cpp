#include "XmlValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace
{
    bool isSpace (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The attribute's text without surrounding white space and a leading '+', read in place: a
    // missing attribute gives an empty text, which no number parses from.
    std::string_view numberText (const juce::XmlElement& element, juce::StringRef name)
    {
        const auto& text = element.getStringAttribute (name);
        const char* begin = text.toRawUTF8();
        const char* end = begin + text.getNumBytesAsUTF8();

        while (begin < end && isSpace (*begin))
            ++begin;
        while (end > begin && isSpace (end[-1]))
            --end;
        if (begin < end && *begin == '+')
            ++begin;

        return { begin, (size_t) (end - begin) };
    }

    // Whole numbers saturate instead of wrapping, so "99999999999" cannot turn into a small or
    // negative value by accident.
    std::optional<juce::int64> parseWholeNumber (const juce::XmlElement& element, juce::StringRef name)
    {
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

int XmlValues::getInt (const juce::XmlElement& element, juce::StringRef name, int defaultValue)
{
    const auto value = parseWholeNumber (element, name);

    if (! value.has_value())
        return defaultValue;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), *value);
}

float XmlValues::getFloat (const juce::XmlElement& element, juce::StringRef name, float defaultValue)
{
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

bool XmlValues::getBool (const juce::XmlElement& element, juce::StringRef name, bool defaultValue)
{
    return element.getBoolAttribute (name, defaultValue);
}

juce::uint32 XmlValues::getArgb (const juce::XmlElement& element, juce::StringRef name, juce::uint32 defaultValue)
{
    const auto value = parseWholeNumber (element, name);

    if (! value.has_value() || *value < (juce::int64) std::numeric_limits<juce::int32>::min()
        || *value > (juce::int64) std::numeric_limits<juce::uint32>::max())
        return defaultValue;

    return (juce::uint32) *value;
}

void XmlValues::setFloat (juce::XmlElement& element, const juce::Identifier& name, float value)
{
    // The shortest text that reads back as the same double, hence the same float. The framework's
    // own double formatting goes through a stream and costs several times a whole pad element.
    char text[32];
    const auto written = std::to_chars (text, text + sizeof (text), (double) value);
    element.setAttribute (name, juce::String (text, (size_t) (written.ptr - text)));
}

void XmlValues::setBool (juce::XmlElement& element, const juce::Identifier& name, bool value)
{
    element.setAttribute (name, value ? 1 : 0);
}

void XmlValues::setArgb (juce::XmlElement& element, const juce::Identifier& name, juce::uint32 argb)
{
    element.setAttribute (name, (int) argb);
}
