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

    // What the text may grow to with its definitions and includes: nested definitions double it
    // with each line, so a few dozen lines would otherwise fill the memory.
    static constexpr juce::int64 maxOutputChars = 64 * 1024 * 1024;
    static constexpr juce::int64 maxGrowth = 64; // times the characters of the files read

    // Files read, counting each include: empty files including each other a few times a level
    // would otherwise keep it busy for ever without growing the text.
    static constexpr int maxFilesExpanded = 100000;
};
