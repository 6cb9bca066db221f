#pragma once

#include <juce_core/juce_core.h>

class KovaltoProcessor;

// The kit as the host keeps it in its project: a "KovaltoState" document in the framework's
// binary container.
class PluginState
{
public:
    static void write (const KovaltoProcessor& processor, juce::MemoryBlock& destination);

    // Applies a chunk made by write(); returns false and changes nothing for anything else.
    static bool read (KovaltoProcessor& processor, const void* data, int sizeInBytes);
};
