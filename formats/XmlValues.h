#pragma once

#include <juce_core/juce_core.h>

// Typed attribute access for the documents Kovalto reads from outside (host chunks, kit files).
// The readers never trust the text: a value that is missing, not a number, not finite or out of
// the type's range reads as the caller's default, and no input can cause undefined behaviour.
// The getters take the attribute's name as plain text: a document has dozens of attributes per
// pad, and each Identifier made from a literal would be looked up in the framework's string pool.
class XmlValues
{
public:
    static int getInt (const juce::XmlElement& element, juce::StringRef name, int defaultValue);

    // A float stored as its widened double; anything that does not narrow to a finite float
    // (NaN, infinities, 1e300) reads as the default.
    static float getFloat (const juce::XmlElement& element, juce::StringRef name, float defaultValue);

    static bool getBool (const juce::XmlElement& element, juce::StringRef name, bool defaultValue);

    // 32 ARGB bits written as a signed decimal; the unsigned form is accepted too.
    static juce::uint32 getArgb (const juce::XmlElement& element, juce::StringRef name, juce::uint32 defaultValue);

    static void setFloat (juce::XmlElement& element, const juce::Identifier& name, float value);
    static void setBool (juce::XmlElement& element, const juce::Identifier& name, bool value);
    static void setArgb (juce::XmlElement& element, const juce::Identifier& name, juce::uint32 argb);
};
