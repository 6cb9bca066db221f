/*
 * Reduces a stretch of samples to one lowest and highest value per pixel column. scan() first
 * settles how many samples a column covers and how many of them it may read, then walks the
 * columns, clamping each into the buffer.
 */
#include "WaveformColumns.h"

#include <algorithm>

std::vector<WaveformColumns::Extremes> WaveformColumns::scan (const float* data, int numSamples, int first,
                                                              int length, float width)
{
    const int columns = width >= 1.0f ? (int) width : 0;

    if (data == nullptr || numSamples <= 0 || columns < 1)
        return {};

    length = std::max (1, length);
    const int step = std::max (1, length / columns);
    const int budget = std::max (2, maxSamplesPerPaint / columns);
    // With 100 columns over 100000 samples, step is 1000 and budget 40, so each column reads 5
    // runs of 8, starting 200 samples apart.
    const int runLength = std::min ({ step, budget, samplesPerRun });
    const int runs = step <= budget ? 1 : std::max (1, budget / runLength);
    const int readPerRun = step <= budget ? step : runLength;

    std::vector<Extremes> result ((size_t) columns);

    for (int c = 0; c < columns; ++c)
    {
        const auto offset = (long long) ((double) c / (double) width * (double) length);
        const int start = (int) std::clamp ((long long) first + offset, 0LL, (long long) numSamples - 1);
        const int end = (int) std::min ((long long) start + step, (long long) numSamples);

        // Seeding from the clamped start gives a column past the end the last sample's value, even
        // when its later runs are empty.
        Extremes extremes { data[start], data[start] };

        for (int run = 0; run < runs; ++run)
        {
            const int runStart = start + (int) ((long long) run * step / runs);
            const int runEnd = std::min (runStart + readPerRun, end);

            for (int i = runStart; i < runEnd; ++i)
            {
                extremes.lowest = std::min (extremes.lowest, data[i]);
                extremes.highest = std::max (extremes.highest, data[i]);
            }
        }

        result[(size_t) c] = extremes;
    }

    return result;
}
