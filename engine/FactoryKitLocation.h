#pragma once

#include <juce_core/juce_core.h>

// Where the factory kit is. A plug-in bundle and the Standalone carry their own copy (a bundle
// copied alone onto a machine still plays), and an installation may also put one in
// <prefix>/share/kovalto, found from wherever the binary sits under that prefix.
class FactoryKitLocation
{
public:
    static constexpr const char* folderName = "FactoryKit";
    static constexpr const char* kitFileName = "FactoryKit.drumkit";

    // The kit files looked for, in order, for a plug-in module or program at `binary`: beside it
    // (the LV2 bundle, the Standalone, the renderer), in a VST3 bundle's Contents/Resources, then
    // share/kovalto under each folder that holds the binary.
    static juce::Array<juce::File> candidates (const juce::File& binary);

    // The first of `kits` that exists as a file, or the empty file.
    static juce::File firstExisting (const juce::Array<juce::File>& kits);

    // A sample path into a factory kit that is no longer there (a project saved before its
    // bundle moved or was replaced): the same file in the kit at `kitFolder`, if it has it;
    // otherwise the path unchanged.
    static juce::File relocated (const juce::File& path, const juce::File& kitFolder);

    // The plug-in module or program this code was linked into.
    static juce::File thisBinary();
};
