/*
 * Links the scopes open on a thread into a list, innermost first, which both queries walk
 * outwards, so a stop in an enclosing scope reaches the work inside it.
 */
#include "ReadCancellation.h"

namespace
{
    // Only the threads that read files touch it, never the audio thread.
    thread_local const ReadCancellation::Scope* innermost = nullptr;

    double now() noexcept { return juce::Time::getMillisecondCounterHiRes(); }
}

ReadCancellation::Scope::Scope (const std::atomic<bool>* stopFlag, double seconds) noexcept
    : flag (stopFlag), deadlineMs (seconds > 0.0 ? now() + seconds * 1000.0 : 0.0), outer (innermost)
{
    innermost = this;
}

ReadCancellation::Scope::~Scope()
{
    // Scopes must end in reverse order of creation, on the thread that made them, or the list
    // keeps a dead scope.
    innermost = outer;
}

bool ReadCancellation::Scope::expired() const noexcept
{
    return deadlineMs > 0.0 && now() > deadlineMs;
}

bool ReadCancellation::stopRequested() noexcept
{
    for (auto* scope = innermost; scope != nullptr; scope = scope->outer)
        if ((scope->flag != nullptr && scope->flag->load (std::memory_order_relaxed)) || scope->expired())
            return true;

    return false;
}

juce::String ReadCancellation::reason()
{
    // A raised flag wins over a passed deadline; without one, the deadline is blamed.
    for (auto* scope = innermost; scope != nullptr; scope = scope->outer)
        if (scope->flag != nullptr && scope->flag->load (std::memory_order_relaxed))
            return "the read was called off";

    return "it took too long to read";
}
