#pragma once

#include <atomic>
#include <cstdint>

// The most recent note-on the plug-in received, for the editor's MIDI learn. The audio thread
// records every note-on; the editor polls and compares sequence numbers, so it sees each new note
// once and never waits. Note and sequence travel in one lock-free word, so a reader never pairs
// one note's number with another's sequence.
class LastNoteOn
{
public:
    struct Reading
    {
        std::uint32_t sequence = 0; // 0 until the first note-on; then counts up (wrapping)
        int note = 0;
    };

    // Audio thread.
    void record (int note) noexcept;

    // Any thread.
    Reading read() const noexcept;

private:
    std::atomic<std::uint32_t> packed { 0 }; // sequence in the upper 24 bits, note in the lower 8

    static_assert (std::atomic<std::uint32_t>::is_always_lock_free);
};
