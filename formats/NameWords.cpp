/*
 * Gathers letters into a word and closes it at each boundary; the last word is added after the
 * loop, as no boundary follows it.
 */
#include "NameWords.h"

juce::StringArray NameWords::of (const juce::String& name)
{
    juce::StringArray words;
    juce::String word;
    juce::juce_wchar previous = 0;

    for (auto c : name)
    {
        const bool letter = juce::CharacterFunctions::isLetter (c);
        // Only lower to upper splits, so "HHOpen" stays one word, "hhopen".
        const bool caseChange = letter && juce::CharacterFunctions::isUpperCase (c)
                                && juce::CharacterFunctions::isLowerCase (previous);

        if ((! letter || caseChange) && word.isNotEmpty())
        {
            words.add (word.toLowerCase());
            word.clear();
        }

        if (letter)
            word += juce::String::charToString (c);

        previous = c;
    }

    if (word.isNotEmpty())
        words.add (word.toLowerCase());

    return words;
}
