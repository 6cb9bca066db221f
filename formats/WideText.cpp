/*
 * Unpacks a string's UTF-8 into an array with one element per character, so every index in the
 * searches and substrings counts characters, not bytes.
 */
#include "WideText.h"

#include <cstring>

WideText::WideText (const juce::String& text)
{
    chars.reserve ((size_t) text.length());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        chars.push_back (p.getAndAdvance());
}

juce::String WideText::substring (int start, int end) const
{
    // Ranges are clamped, so callers may ask past the end: on 5 characters, (3, 99) gives the last
    // two and (4, 2) gives nothing.
    start = juce::jlimit (0, length(), start);
    end = juce::jlimit (start, length(), end);

    if (start == end)
        return {};

    return juce::String (juce::CharPointer_UTF32 (chars.data() + start), juce::CharPointer_UTF32 (chars.data() + end));
}

int WideText::indexOf (int from, juce::juce_wchar c) const noexcept
{
    for (int i = juce::jmax (0, from); i < length(); ++i)
        if (chars[(size_t) i] == c)
            return i;
    return -1;
}

int WideText::indexOf (int from, const char* text) const noexcept
{
    const int n = (int) std::strlen (text);

    // A text longer than what remains never enters the loop.
    for (int i = juce::jmax (0, from); i + n <= length(); ++i)
    {
        int k = 0;
        while (k < n && chars[(size_t) (i + k)] == (juce::juce_wchar) (unsigned char) text[k])
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}
