#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Tar archives built by the tests, holding whatever entries a test needs, hostile ones included.
namespace fixtures
{
    struct TarEntry
    {
        enum class Type { file, folder, symlink, hardlink };

        juce::String path;
        juce::String content; // files: the bytes; links: the target
        Type type = Type::file;
    };

    // A gzip-compressed tar (what Hydrogen writes as .h2drumkit).
    juce::MemoryBlock makeTarGz (const std::vector<TarEntry>& entries);

    // The same tar uncompressed, which the readers take as well.
    juce::MemoryBlock makeTar (const std::vector<TarEntry>& entries);

    // Every file and folder below `folder`, as paths relative to it, sorted.
    juce::StringArray listTree (const juce::File& folder);
}
