#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Everything one run of kovalto-render was asked to do.
struct RenderSettings
{
    juce::File midiFile;
    juce::File outputFile;
    juce::File kitFile;      // set for --kit
    juce::File kitFolder;    // set for --folder; neither: the factory kit
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::optional<double> tailSeconds; // unset: until the output has rung out
    int bitDepth = 24;       // 16, 24 or 32 (float)
    bool stems = false;
    bool strict = false;     // any warning fails the run
    bool stream = false;     // long samples stream from disk; off: every sample is held whole, so speed does not hang on the disk
    bool install = false;    // a .h2drumkit goes into the folder of kits, not a temporary folder
    double maxLengthSeconds = 3600.0; // a MIDI file with events past this is refused
};
