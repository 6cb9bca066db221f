#pragma once

#include <juce_core/juce_core.h>

// The folder of stems beside a render's output, "FILE-stems/" for "FILE.wav". It is written as
// "FILE-stems.partial/" and swapped in whole by commit(), so no stem of an earlier run is left
// beside the new ones and a failed run leaves the old folder as it was.
class StemFolder
{
public:
    explicit StemFolder (const juce::File& output);
    ~StemFolder(); // without commit(), the partial folder is deleted

    static juce::File locationFor (const juce::File& output);

    // Makes the partial folder, empty.
    juce::Result open();

    // Where the stem of a bus is written until commit().
    juce::File partialFile (const juce::String& busName) const;

    // Replaces the folder with the partial one.
    juce::Result commit();

private:
    juce::File target, partial;
    bool committed = false;
};
