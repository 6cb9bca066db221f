#pragma once

#include "SfzFiles.h"

#include <vector>

// SFZ's preprocessor: comments out, `#define $NAME value` applied to the text after it, and
// `#include "path"` replaced by the file it names (paths relative to the top-level file's folder,
// as SFZ players resolve them). Each line of the result remembers the file and line it came from.
class SfzPreprocessor
{
public:
    struct Line
    {
        juce::String text;
        juce::String file; // the name shown in messages
        int number = 0;    // 1-based
    };

    struct Result
    {
        std::vector<Line> lines;
        juce::String error; // "file:line: what", empty on success
    };

    static Result run (const juce::File& topLevelFile, const SfzFiles& files);

    static constexpr int maxIncludeDepth = 16;
    static constexpr int maxLines = 1000000; // with includes: a file that includes itself twice a level would never end
};
