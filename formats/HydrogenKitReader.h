#pragma once

#include "KitReaderSupport.h"

#include <optional>

// Hydrogen drum kits (a folder with drumkit.xml and its samples). Each instrument becomes a pad,
// in kit order: its name, volume and gain, pan, pitch, mute group (as the choke group), envelope,
// stop-note switch and its layers with their velocity ranges, gains and pitches.
class HydrogenKitReader
{
public:
    // What a kit says about itself, for the kit browser.
    struct Summary
    {
        juce::String name, author, licence;
        int instruments = 0;
    };

    // A drumkit.xml file, or the kit folder holding one.
    static KitReadResult read (const juce::File& drumkitXml);

    // A document already in memory whose sample names are relative to `kitFolder`.
    static KitReadResult read (const juce::XmlElement& root, const juce::File& kitFolder,
                               const juce::String& sourceName, const KitReaderSupport::FileExists& exists);

    // Null when the file is not a Hydrogen kit, with `whyNot` naming the file and saying why.
    static std::optional<Summary> summarise (const juce::File& drumkitXml, juce::String& whyNot);

    static juce::File drumkitFileFor (const juce::File& fileOrFolder);

    // Hydrogen's envelope times are counts of audio frames at the rate its kits were made for.
    static constexpr double framesPerSecond = 44100.0;
};
