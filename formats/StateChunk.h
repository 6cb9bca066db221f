#pragma once

#include "kit/KitReadResult.h"

// The kit as the host keeps it in its project: a "KovaltoState" document (the master settings,
// the multi-output switch and the active pads) in the framework's binary container.
class StateChunk
{
public:
    // `identity`, when it has a name, is kept beside the kit and read back into the result's.
    static void write (const KitDescription& kit, juce::MemoryBlock& destination, const KitIdentity& identity = {});

    // Reads a chunk made by write() over `current` (what the processor holds now: pads the chunk
    // does not name keep it). Fails for anything else: another plug-in's chunk, a damaged
    // container, XML that does not parse or has another root.
    static KitReadResult read (const void* data, int sizeInBytes, const KitDescription& current);

    // The XML inside a chunk in the framework's container, or null. Unlike the framework's own
    // reader it refuses documents that could exhaust the stack.
    static std::unique_ptr<juce::XmlElement> parseChunk (const void* data, int sizeInBytes);
};
