/*
 * Turns the preprocessed lines into a flat list of header and `name=value` tokens, each carrying
 * the "file:line" it came from. Every line is scanned on its own from left to right, so no token
 * spans two lines. The scan stops at the first error and leaves the tokens gathered so far in the
 * result, so the error has to be checked before the tokens are used.
 */
#include "SfzTokenizer.h"

#include "WideText.h"

#include "fileaccess/ReadCancellation.h"

namespace
{
    bool isNameCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
    }

    bool valueMayHoldSpaces (const juce::String& opcode)
    {
        return opcode == "sample" || opcode == "default_path";
    }

    // Where a path value that may hold spaces ends: the line's end, a header, or white space
    // followed by the next `name=`.
    int endOfSpacedValue (const WideText& text, int from)
    {
        for (int i = from; i < text.length(); ++i)
        {
            if (text[i] == '<')
                return i;

            if (! juce::CharacterFunctions::isWhitespace (text[i]))
                continue;

            int j = i;
            while (j < text.length() && juce::CharacterFunctions::isWhitespace (text[j]))
                ++j;
            int k = j;
            while (k < text.length() && isNameCharacter (text[k]))
                ++k;

            // A word directly followed by `=` is the next opcode, so the value ends at the white
            // space before it. In `sample=Kick Drum.wav key=36` the space before `Drum` is kept,
            // as `Drum` is followed by a dot, and the value ends before `key`.
            if (k > j && text[k] == '=')
                return i;

            // The loop's own increment then lands on `k`, the first character not yet examined.
            i = k - 1; // the run and the word after it are part of the value
        }

        return text.length();
    }
}

SfzTokenizer::Result SfzTokenizer::run (const std::vector<SfzPreprocessor::Line>& lines)
{
    Result result;
    int regions = 0;

    for (const auto& line : lines)
    {
        const WideText text (line.text);
        const auto where = line.file + ":" + juce::String (line.number);
        int i = 0;

        if (ReadCancellation::stopRequested())
        {
            result.error = where + ": " + ReadCancellation::reason();
            return result;
        }

        while (i < text.length())
        {
            if (juce::CharacterFunctions::isWhitespace (text[i]))
            {
                ++i;
                continue;
            }

            if (text[i] == '<')
            {
                const int close = text.indexOf (i, '>');
                if (close < 0)
                {
                    result.error = where + ": the header \"" + text.substring (i, i + 20) + "\" has no closing '>'";
                    return result;
                }

                // Header names are trimmed, so `< region >` counts as `region`. The value of a
                // header token stays empty.
                result.tokens.push_back ({ true, text.substring (i + 1, close).trim(), {}, where });
                i = close + 1;

                if (result.tokens.back().name == "region" && ++regions > maxRegions)
                {
                    result.error = where + ": the kit has more than " + juce::String (maxRegions) + " regions";
                    return result;
                }
                continue;
            }

            int nameEnd = i;
            while (nameEnd < text.length() && isNameCharacter (text[nameEnd]))
                ++nameEnd;

            if (nameEnd == i || text[nameEnd] != '=')
            {
                auto found = text.substring (i, i + 40).upToFirstOccurrenceOf (" ", false, false);
                result.error = where + ": expected name=value, found \"" + found + "\"";
                return result;
            }

            const auto name = text.substring (i, nameEnd);
            const int valueStart = nameEnd + 1;
            int valueEnd = valueStart;

            // Other values end at white space or at a `<`, so `key=36<region>` gives 36 and then a
            // header. A space after the equals sign leaves the value empty: in `key= 36` the 36 is
            // then read as a name and fails for want of its own `=`.
            if (valueMayHoldSpaces (name))
                valueEnd = endOfSpacedValue (text, valueStart);
            else
                while (valueEnd < text.length() && ! juce::CharacterFunctions::isWhitespace (text[valueEnd]) && text[valueEnd] != '<')
                    ++valueEnd;

            result.tokens.push_back ({ false, name, text.substring (valueStart, valueEnd).trim(), where });
            i = valueEnd;
        }
    }

    return result;
}
