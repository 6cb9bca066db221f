#pragma once

#include <juce_core/juce_core.h>

// Writes the factory kit into a folder: one sub-folder of WAV files per pad and the kit file.
// The folder is built beside the target and moved into place when complete, replacing an older
// kit there.
class FactoryKitGenerator
{
public:
    static juce::Result generate (const juce::File& targetFolder);

private:
    static juce::Result writeSamples (const juce::File& folder);
    static juce::Result writeKitFile (const juce::File& folder);
};
