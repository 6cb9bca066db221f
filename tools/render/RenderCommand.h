#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// The whole kovalto-render program: arguments in, files and one summary line out. Errors are
// one line on `err`; the result is the process exit status.
class RenderCommand
{
public:
    enum ExitStatus
    {
        success = 0,
        failure = 1,     // an input could not be read or an output not written
        usageError = 2,  // the command line itself is wrong
    };

    static int run (const juce::StringArray& arguments, const juce::File& workingDirectory,
                    const juce::File& executable, std::ostream& out, std::ostream& err);

    // "FILE-stems/Kick.wav" beside "FILE.wav".
    static juce::File stemFile (const juce::File& output, const juce::String& busName);
};
