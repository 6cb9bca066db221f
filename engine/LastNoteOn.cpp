#include "LastNoteOn.h"

void LastNoteOn::record (int note) noexcept
{
    // Only the audio thread writes, so a plain load-then-store cannot lose an update.
    const auto previous = packed.load (std::memory_order_relaxed);
    auto sequence = ((previous >> 8) + 1) & 0xffffffu;
    if (sequence == 0)
        sequence = 1; // 0 stays "nothing received yet"
    packed.store ((sequence << 8) | ((std::uint32_t) note & 0x7fu), std::memory_order_release);
}

LastNoteOn::Reading LastNoteOn::read() const noexcept
{
    const auto value = packed.load (std::memory_order_acquire);
    return { value >> 8, (int) (value & 0xffu) };
}
