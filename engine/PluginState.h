#pragma once

#include <juce_core/juce_core.h>

class KovaltoProcessor;

// The kit as the host keeps it in its project: a "KovaltoState" document (master settings and
// the active pads) in the framework's binary container.
class PluginState
{
public:
    static void write (const KovaltoProcessor& processor, juce::MemoryBlock& destination);

    // Applies a chunk made by write(); returns false and changes nothing for anything else
    // (another plug-in's chunk, a damaged container, XML that does not parse or has another root).
    static bool read (KovaltoProcessor& processor, const void* data, int sizeInBytes);

    // The same for the document already parsed out of a chunk.
    static bool read (KovaltoProcessor& processor, const juce::XmlElement& state);

    // The XML inside a chunk in the framework's container, or null. Unlike the framework's own
    // reader it refuses documents that could exhaust the stack.
    static std::unique_ptr<juce::XmlElement> parseChunk (const void* data, int sizeInBytes);
};
