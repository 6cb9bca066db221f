#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Tar archives built by the tests, holding whatever entries a test needs, hostile ones included.
namespace fixtures
{
    struct TarEntry
    {
        enum class Type { file, folder, symlink, hardlink };

        TarEntry (juce::String entryPath, juce::String entryContent = {}, Type entryType = Type::file, juce::MemoryBlock binary = {})
            : path (std::move (entryPath)), content (std::move (entryContent)), type (entryType), bytes (std::move (binary))
        {
        }

        juce::String path;
        juce::String content; // files: the bytes; links: the target
        Type type = Type::file;
        juce::MemoryBlock bytes; // files: binary content, used in place of `content` when not empty
    };

    // A gzip-compressed tar (what Hydrogen writes as .h2drumkit).
    juce::MemoryBlock makeTarGz (const std::vector<TarEntry>& entries);

    // The same tar uncompressed, which the readers take as well.
    juce::MemoryBlock makeTar (const std::vector<TarEntry>& entries);

    // Every file and folder below `folder`, as paths relative to it, sorted.
    juce::StringArray listTree (const juce::File& folder);

    // The same, hidden files included, each file followed by a hash of its bytes, each link by
    // its target: two listings are equal only when nothing below the folder changed.
    juce::StringArray listTreeWithHashes (const juce::File& folder);
}
