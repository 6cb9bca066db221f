/*
 * Moves stereo frames from the reader thread to the audio thread through two counters. write
 * copies frames and then advances written; keepFrom advances neededFrom once the voice is done
 * with earlier frames, and space turns the difference into room. Both counters are indices in the
 * whole sample and are reduced modulo capacity only to address memory.
 */
#include "StreamRing.h"

#include <algorithm>

StreamRing::StreamRing (float* memory) noexcept
{
    data[0] = memory;
    data[1] = memory + capacity + guard;
}

void StreamRing::reset (std::int64_t from) noexcept
{
    neededFrom.store (from, std::memory_order_relaxed);
    written.store (from, std::memory_order_release);
}

int StreamRing::space() const noexcept
{
    const auto used = written.load (std::memory_order_relaxed) - neededFrom.load (std::memory_order_acquire);
    return (int) std::max<std::int64_t> (0, capacity - used);
}

void StreamRing::write (const float* left, const float* right, int frames) noexcept
{
    const auto start = written.load (std::memory_order_relaxed);
    const float* source[2] = { left, right };

    for (int c = 0; c < 2; ++c)
    {
        float* ring = data[c];
        // In runs up to the wrap, each part that lands in the first `guard` frames again past the end.
        for (int done = 0; done < frames;)
        {
            const auto at = (int) ((start + done) % capacity);
            const int run = std::min (frames - done, capacity - at);
            std::copy_n (source[c] + done, run, ring + at);
            // With capacity 16384, writing 1000 frames at position 16000 takes a run of 384 and
            // one of 616 at position 0. The second is repeated from 16384 on, so window can hand
            // out all 1000 in one piece.
            if (at < guard)
                std::copy_n (source[c] + done, std::min (run, guard - at), ring + capacity + at);
            done += run;
        }
    }

    // Released after the copies, so a thread that sees the new end through end() also sees the
    // frames before it.
    written.store (start + frames, std::memory_order_release);
}

void StreamRing::keepFrom (std::int64_t frame) noexcept
{
    // Moves forward only: going back would claim frames the reader may already have overwritten.
    if (frame > neededFrom.load (std::memory_order_relaxed))
        neededFrom.store (frame, std::memory_order_release);
}

bool StreamRing::window (std::int64_t from, int frames, const float* (&channels)[2]) const noexcept
{
    if (frames > guard || from < first() || from + frames > end())
        return false;

    const auto at = (size_t) (from % capacity);
    channels[0] = data[0] + at;
    channels[1] = data[1] + at;
    return true;
}
