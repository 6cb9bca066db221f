#pragma once

#include <cstdint>

// Where a streamed hit's frames come from, in order, on the disk reader's thread.
class StreamSource
{
public:
    virtual ~StreamSource() = default;

    // The next frames into `left` and `right`, at most `frames`: how many were read, 0 at the
    // sample's end, -1 when the file can no longer be read as the sample it was.
    virtual int read (float* left, float* right, int frames) = 0;
};
