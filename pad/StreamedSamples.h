#pragma once

#include "SampleSet.h"

// Which samples of a pad are streamed from disk, and how much of each stays in memory.
//
// Held part: 150 ms at the host's rate. A hit starts at once from it, and the disk reader has
// that long to deliver the next frames; reading a stream's first chunk from a file that is not
// in the page cache took 2-15 ms on the machines measured (an SSD, and one under the load of
// eight builds), and a converted stream first converts the held part again (a few ms), so
// 150 ms leaves a margin of ten for a disk that stalls.
struct StreamedSamples
{
    static constexpr double heldSeconds = 0.15;
    // Samples up to this long are held whole: streaming them would save little memory.
    static constexpr double defaultLongerThanSeconds = 1.0;

    // `set` with every sample longer than `longerThanSeconds` holding only its first part (each
    // from its own playing start); `set` itself when there is none, or `longerThanSeconds` is 0.
    static SampleSet::Ptr streamLongOnes (SampleSet::Ptr set, double longerThanSeconds);
};
