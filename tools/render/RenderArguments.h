#pragma once

#include "RenderSettings.h"

// Reads kovalto-render's command line. Relative paths are taken from `workingDirectory`.
class RenderArguments
{
public:
    struct Parsed
    {
        RenderSettings settings;
        juce::String error;      // empty when the line is valid
        bool helpRequested = false;
        bool versionRequested = false;
    };

    static Parsed parse (const juce::StringArray& arguments, const juce::File& workingDirectory);

    static juce::String usage();
    static juce::String help(); // usage, then what each option does
    static juce::String version(); // the program's name and version, as GNU tools print them

    static constexpr double minSampleRate = 8000.0, maxSampleRate = 384000.0;
    static constexpr int maxBlockSize = 65536;
    static constexpr double maxTailSeconds = 600.0;
    static constexpr double maxLengthLimitSeconds = 7 * 24 * 3600.0;
};
