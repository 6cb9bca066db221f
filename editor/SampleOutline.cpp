/*
 * Reduces channel 0 of a sample to one lowest and highest value per pixel column. A streamed
 * sample with an overview takes every column from the overview's buckets. Otherwise the frames in
 * memory are scanned and copied to the columns where they belong on the whole sample's time scale.
 * Columns outside drawnFrom..drawnTo stay at zero, which looks like silence, so a caller has to
 * check that range.
 */
#include "SampleOutline.h"

#include <algorithm>
#include <cmath>

SampleOutline SampleOutline::of (const LoadedSample& sample, float viewStart, float viewEnd, float width,
                                 const SampleOverview* overview)
{
    SampleOutline outline;
    const int columns = width >= 1.0f ? (int) width : 0;
    const int held = sample.getNumFrames();
    if (columns < 1 || held <= 0 || sample.buffer.getNumChannels() < 1)
        return outline;

    outline.columns.resize ((size_t) columns);

    if (overview != nullptr && sample.isStreamed() && overview->numChannels() > 0)
    {
        // Column c covers the buckets its stretch of the view overlaps, at least one.
        const double bucketsPerColumn = (double) SampleOverview::buckets * (double) (viewEnd - viewStart) / (double) columns;
        const double firstBucket = (double) SampleOverview::buckets * (double) viewStart;
        for (int c = 0; c < columns; ++c)
        {
            const int from = std::clamp ((int) (firstBucket + c * bucketsPerColumn), 0, SampleOverview::buckets - 1);
            // Zoomed in, neighbouring columns share a bucket: at 0.5 buckets per column from
            // bucket 0, columns 0 and 1 both read bucket 0. The lower limit from + 1 stays within
            // the upper one because from is at most buckets - 1.
            const int to = std::clamp ((int) std::ceil (firstBucket + (c + 1) * bucketsPerColumn), from + 1, SampleOverview::buckets);
            auto& column = outline.columns[(size_t) c];
            column = { overview->at (0, from).lowest, overview->at (0, from).highest };
            for (int b = from + 1; b < to; ++b)
            {
                column.lowest = std::min (column.lowest, overview->at (0, b).lowest);
                column.highest = std::max (column.highest, overview->at (0, b).highest);
            }
        }
        outline.drawnTo = columns;
        return outline;
    }

    // The view and the held frames, in frames of the whole sample.
    const double total = (double) std::max (held, sample.totalFrames());
    const double viewFirst = total * (double) viewStart;
    // At least one frame, so framesPerColumn is never zero when columnAt divides by it.
    const double viewLength = std::max (1.0, total * (double) viewEnd - viewFirst);
    const double heldFirst = sample.isStreamed() ? (double) sample.heldFrom : 0.0;
    const double heldEnd = heldFirst + (double) held;

    const double framesPerColumn = viewLength / (double) columns;
    const auto columnAt = [&] (double frame) {
        // Rounds up to the first column that starts at or after the frame. At 10 frames per
        // column, audio held from frame 15 starts at column 2, since column 1 starts at frame 10,
        // which is not held.
        return (int) std::clamp (std::ceil ((frame - viewFirst) / framesPerColumn), 0.0, (double) columns);
    };
    outline.drawnFrom = columnAt (heldFirst);
    outline.drawnTo = std::max (outline.drawnFrom, columnAt (heldEnd));
    if (outline.drawnTo == outline.drawnFrom)
        return outline;

    // Column c of the drawing starts at frame viewFirst + c × framesPerColumn, whichever part holds it.
    const int first = (int) (viewFirst + outline.drawnFrom * framesPerColumn - heldFirst);
    // A stretch that reaches the right edge ends at the view's own end, so rounding in the product
    // cannot shift it.
    const double end = outline.drawnTo == columns ? viewFirst + viewLength : viewFirst + outline.drawnTo * framesPerColumn;
    const int span = outline.drawnTo - outline.drawnFrom;
    const auto scanned = WaveformColumns::scan (sample.buffer.getReadPointer (0), held, first,
                                                std::max (1, (int) (end - heldFirst) - first), (float) span);
    std::copy (scanned.begin(), scanned.end(), outline.columns.begin() + outline.drawnFrom);
    return outline;
}
