#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// The threads every load decodes on: made once per process (while some Kovalto lives) and
// shared by all its instances, so a load no longer starts a thread per core.
class DecodingThreads
{
public:
    DecodingThreads();
    // Waits briefly for the jobs still running, which were all told to stop. One stuck in a read
    // that never returns (a dead mount) is neither waited for nor killed (a killed thread
    // unwinding through a job aborts the process): the threads are left to finish on their own,
    // and the module their code lives in stays loaded for them (ModuleLifetime).
    ~DecodingThreads();

    // Runs job(i) for every i below `count` on the pool while the calling thread waits, and
    // returns once each has finished, or `cancelled` is set, or no job has finished for
    // `stallSeconds` (0: no limit; a file on a dead mount or a FIFO that never answers). Jobs not
    // started by then are skipped; a job still running is left to finish on its own, so it must
    // own what it uses and keep its result where the caller may no longer look (hence the
    // shared_ptr). A job that throws counts as finished. The caller never decodes itself, so a
    // file that blocks in the kernel cannot hold the host's thread.
    struct Outcome
    {
        bool cancelled = false;
        bool stalled = false;
    };
    using Job = std::function<void (int)>;
    // `maxThreads` 0: all of them.
    Outcome run (int count, std::shared_ptr<Job> job, const std::atomic<bool>* cancelled = nullptr,
                 double stallSeconds = 0.0, std::atomic<float>* fraction = nullptr, int maxThreads = 0);

    // Runs `task` on one of the threads, later, and returns at once.
    void runLater (std::function<void()> task);

    int numThreads() const noexcept;

private:
    std::unique_ptr<juce::ThreadPool> pool;

    JUCE_DECLARE_NON_COPYABLE (DecodingThreads)
};
