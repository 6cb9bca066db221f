#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A line of text with constant-time access to its characters. juce::String stores UTF-8, so its
// operator[] walks from the start: scanning a long line through it would take quadratic time.
class WideText
{
public:
    explicit WideText (const juce::String& text);

    int length() const noexcept { return (int) chars.size(); }

    // 0 past the end, like juce::String.
    juce::juce_wchar operator[] (int index) const noexcept
    {
        return index >= 0 && index < length() ? chars[(size_t) index] : 0;
    }

    juce::String substring (int start, int end) const;
    juce::String substring (int start) const { return substring (start, length()); }

    // -1 when absent.
    int indexOf (int from, juce::juce_wchar c) const noexcept;
    int indexOf (int from, const char* text) const noexcept;

private:
    std::vector<juce::juce_wchar> chars;
};
