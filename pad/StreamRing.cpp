#include "StreamRing.h"

#include <algorithm>

StreamRing::StreamRing() : frames ((size_t) (2 * (capacity + guard)), true)
{
    data[0] = frames.get();
    data[1] = frames.get() + capacity + guard;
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
        for (int i = 0; i < frames; ++i)
        {
            const auto at = (int) ((start + i) % capacity);
            ring[at] = source[c][i];
            if (at < guard)
                ring[capacity + at] = source[c][i];
        }
    }

    written.store (start + frames, std::memory_order_release);
}

void StreamRing::keepFrom (std::int64_t frame) noexcept
{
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
