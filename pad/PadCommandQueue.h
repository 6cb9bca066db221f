#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Trigger, stop and choke requests from the editor (message thread) to the pad's voice, which only the
// audio thread touches. Single producer, single consumer, fixed size: a full queue drops the
// request rather than block or allocate.
class PadCommandQueue
{
public:
    struct Command
    {
        enum class Type { trigger, stop, choke };
        Type type = Type::trigger;
        float velocity = 1.0f;
    };

    bool push (Command command) noexcept;

    // Audio thread: nothing waiting.
    bool isEmpty() const noexcept { return fifo.getNumReady() == 0; }

    // Audio thread: calls handler(command) for every pending command, oldest first.
    template <typename Handler>
    void drain (Handler&& handler) noexcept
    {
        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            handler (commands[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            handler (commands[(size_t) (scope.startIndex2 + i)]);
    }

private:
    static constexpr int capacity = 64;
    juce::AbstractFifo fifo { capacity };
    std::array<Command, capacity> commands {};
};
