#pragma once

#include "WaveformColumns.h"
#include "pad/LoadedSample.h"
#include "pad/SampleOverview.h"

#include <vector>

// The pixel columns of a sample drawn at its true time scale: the whole sample, held or streamed,
// spans the drawing, and only the columns whose frames are in memory have an outline. A streamed
// sample holds a short part of its length, so the rest is left undrawn rather than stretched,
// until its overview (read from its file) draws all of it.
struct SampleOutline
{
    std::vector<WaveformColumns::Extremes> columns; // one per pixel column of the drawing
    int drawnFrom = 0, drawnTo = 0;                 // the columns [drawnFrom, drawnTo) with audio to show

    bool hasUndrawnColumns() const noexcept { return drawnFrom > 0 || drawnTo < (int) columns.size(); }

    // `width` columns of the view [viewStart, viewEnd) (fractions of the whole sample) of channel 0,
    // from `overview` when there is one for a streamed sample.
    static SampleOutline of (const LoadedSample& sample, float viewStart, float viewEnd, float width,
                             const SampleOverview* overview = nullptr);
};
