#pragma once

#include <juce_core/juce_core.h>

// Everything one run of kovalto-render was asked to do.
struct RenderSettings
{
    juce::File midiFile;
    juce::File outputFile;
    juce::File kitFile;      // set for --kit
    juce::File kitFolder;    // set for --folder; neither: the factory kit
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 2.0;
    int bitDepth = 24;       // 16, 24 or 32 (float)
    bool stems = false;
};
