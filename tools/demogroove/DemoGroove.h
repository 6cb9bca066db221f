#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The demo groove: a rock beat at 100 BPM on the default kit's notes, with a crash every four bars
// and a tom fill closing each four-bar phrase, ending on a crash that rings out. Format 1: the
// tempo in track 0, the drums on channel 10 in track 1.
class DemoGroove
{
public:
    static constexpr double beatsPerMinute = 100.0;
    static constexpr int ticksPerQuarter = 480;

    static juce::MidiFile build (int bars);

    // Bars that fill `minutes` of music (at least one).
    static int barsForMinutes (double minutes);
};
