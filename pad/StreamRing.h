#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// The frames of one streamed hit on their way from the disk reader to a voice: a ring of stereo
// frames at the host's rate, written by the reader thread only and read by the audio thread
// only, without a lock. Frames are named by their index in the whole sample. The first `guard`
// frames of the ring are written a second time past its end, so any run of up to `guard` frames
// the reader has delivered can be read from one place, however it lies across the wrap: the
// interpolator reads a sample as contiguous memory.
class StreamRing
{
public:
    static constexpr int capacity = 1 << 14; // frames: 0.34 s at 48 kHz, four blocks of 4096 pitched up an octave
    static constexpr int guard = 1024; // the interpolator's reads of a run, up to 14 frames a frame

    // Both channels' frames, floatsPerRing of them, in `memory` (kept by the caller).
    static constexpr int floatsPerRing = 2 * (capacity + guard);
    explicit StreamRing (float* memory) noexcept;

    // Reader thread, while the audio thread does not read it: empty, its next frame `from`.
    void reset (std::int64_t from) noexcept;

    // Reader thread: how many frames may be written now without touching one the voice still needs.
    int space() const noexcept;

    // Reader thread: the next `frames` frames (at most space()).
    void write (const float* left, const float* right, int frames) noexcept;

    // Audio thread: the first frame it may still read; the reader may overwrite those before it.
    void keepFrom (std::int64_t frame) noexcept;

    // Audio thread: the frames delivered, [first(), end()).
    std::int64_t end() const noexcept { return written.load (std::memory_order_acquire); }
    std::int64_t first() const noexcept { return neededFrom.load (std::memory_order_relaxed); }

    // Audio thread: both channels of frames [from, from + frames) when all were delivered and
    // frames is at most guard; false otherwise.
    bool window (std::int64_t from, int frames, const float* (&channels)[2]) const noexcept;

private:
    float* data[2];
    std::atomic<std::int64_t> written { 0 }, neededFrom { 0 };

    JUCE_DECLARE_NON_COPYABLE (StreamRing)
};
