#include "SampleOutline.h"

#include <algorithm>
#include <cmath>

SampleOutline SampleOutline::of (const LoadedSample& sample, float viewStart, float viewEnd, float width)
{
    SampleOutline outline;
    const int columns = width >= 1.0f ? (int) width : 0;
    const int held = sample.getNumFrames();
    if (columns < 1 || held <= 0 || sample.buffer.getNumChannels() < 1)
        return outline;

    outline.columns.resize ((size_t) columns);

    // The view and the held frames, in frames of the whole sample.
    const double total = (double) std::max (held, sample.totalFrames());
    const double viewFirst = total * (double) viewStart;
    const double viewLength = std::max (1.0, total * (double) viewEnd - viewFirst);
    const double heldFirst = sample.isStreamed() ? (double) sample.heldFrom : 0.0;
    const double heldEnd = heldFirst + (double) held;

    const double framesPerColumn = viewLength / (double) columns;
    const auto columnAt = [&] (double frame) {
        return (int) std::clamp (std::ceil ((frame - viewFirst) / framesPerColumn), 0.0, (double) columns);
    };
    outline.drawnFrom = columnAt (heldFirst);
    outline.drawnTo = std::max (outline.drawnFrom, columnAt (heldEnd));
    if (outline.drawnTo == outline.drawnFrom)
        return outline;

    // Column c of the drawing starts at frame viewFirst + c × framesPerColumn, whichever part holds it.
    const int first = (int) (viewFirst + outline.drawnFrom * framesPerColumn - heldFirst);
    const double end = outline.drawnTo == columns ? viewFirst + viewLength : viewFirst + outline.drawnTo * framesPerColumn;
    const int span = outline.drawnTo - outline.drawnFrom;
    const auto scanned = WaveformColumns::scan (sample.buffer.getReadPointer (0), held, first,
                                                std::max (1, (int) (end - heldFirst) - first), (float) span);
    std::copy (scanned.begin(), scanned.end(), outline.columns.begin() + outline.drawnFrom);
    return outline;
}
