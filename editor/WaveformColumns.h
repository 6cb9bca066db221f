#pragma once

#include <vector>

// The lowest and highest value of each pixel column of a stretch of audio, for drawing outlines.
//
// Column c starts at sample first + int(c / width × length) (clamped into the buffer) and covers
// max(1, length / columns) samples. Short columns are read whole; a long one is read as a few
// evenly spaced runs of consecutive samples, so that one paint reads at most about
// maxSamplesPerPaint samples however long the audio is. Runs rather than single samples keep a
// wave that alternates sample by sample looking full.
class WaveformColumns
{
public:
    struct Extremes
    {
        float lowest = 0.0f;
        float highest = 0.0f;
    };

    static constexpr int maxSamplesPerPaint = 4096;
    static constexpr int samplesPerRun = 8;

    // int(width) columns of data[0 .. numSamples); empty when there are no columns or no samples.
    static std::vector<Extremes> scan (const float* data, int numSamples, int first, int length, float width);
};
