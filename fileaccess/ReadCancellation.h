#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// What stops the long reads and parses on one thread: a flag someone else may raise (a window
// closing, a newer load) and a deadline. A caller opens a Scope around the work; the readers ask
// stopRequested() between pieces of work of a few milliseconds at most and give up, reporting
// why, once it says so. Scopes nest: an inner one stops when any outer one does.
class ReadCancellation
{
public:
    class Scope
    {
    public:
        // `flag` may be null; `seconds` 0: no deadline.
        explicit Scope (const std::atomic<bool>* flag, double seconds = 0.0) noexcept;
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        friend class ReadCancellation;
        bool expired() const noexcept;

        const std::atomic<bool>* const flag;
        const double deadlineMs; // juce::Time::getMillisecondCounterHiRes(); 0: none
        const Scope* const outer;
    };

    // True once a flag of this thread's scopes is raised or a deadline has passed; false on a
    // thread with no scope.
    static bool stopRequested() noexcept;

    // Why the work stopped, for the message naming the file.
    static juce::String reason();
};
