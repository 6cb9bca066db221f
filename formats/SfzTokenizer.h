#pragma once

#include "SfzPreprocessor.h"

// SFZ text after the preprocessor as headers (`<region>`) and opcodes (`name=value`). A value
// ends at white space, except a path's (`sample`, `default_path`), which may hold spaces and
// runs to the end of the line or to the next `name=`.
class SfzTokenizer
{
public:
    struct Token
    {
        bool isHeader = false;
        juce::String name;  // header name without brackets, or opcode name
        juce::String value; // opcodes only
        juce::String where; // "file:line"
    };

    struct Result
    {
        std::vector<Token> tokens;
        juce::String error; // "file:line: what", empty on success
    };

    static Result run (const std::vector<SfzPreprocessor::Line>& lines);

    // The largest drum kits have a few thousand regions; past this many the kit is refused, at
    // the line of the first region too many, before regions take up the memory.
    static constexpr int maxRegions = 100000;
};
