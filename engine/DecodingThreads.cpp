#include "DecodingThreads.h"

#include "ModuleLifetime.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
    // What the caller and the pool's jobs share; a helper that starts (or wakes) after the caller
    // has returned finds it still there, and nothing left to do.
    struct Batch
    {
        int count = 0;
        std::shared_ptr<DecodingThreads::Job> job;
        std::atomic<int> next { 0 };
        std::mutex mutex;
        std::condition_variable changed;
        int finished = 0; // under mutex

        void work()
        {
            for (int i = next++; i < count; i = next++)
            {
                try
                {
                    (*job) (i);
                }
                catch (...)
                {
                    // The job has recorded no result, which reads as a failure.
                }

                const std::lock_guard<std::mutex> lock (mutex);
                ++finished;
                changed.notify_all();
            }
        }
    };
}

DecodingThreads::DecodingThreads()
    : pool (std::make_unique<juce::ThreadPool> (juce::jmax (1, juce::SystemStats::getNumCpus())))
{
}

namespace
{
    // Pools left to their stuck threads. Never destroyed, not even at exit (that would wait for
    // them, then kill them), yet reachable, so not reported as leaks.
    void leaveRunning (std::unique_ptr<juce::ThreadPool> pool)
    {
        static std::mutex lock;
        static auto* pools = new std::vector<juce::ThreadPool*>();
        const std::lock_guard<std::mutex> guard (lock);
        pools->push_back (pool.release());
    }
}

DecodingThreads::~DecodingThreads()
{
    // Jobs that were called off see it within milliseconds.
    if (pool->removeAllJobs (true, 500))
        return;

    ModuleLifetime::keepLoaded();
    leaveRunning (std::move (pool));
}

int DecodingThreads::numThreads() const noexcept
{
    return pool->getNumThreads();
}

void DecodingThreads::runLater (std::function<void()> task)
{
    pool->addJob (std::function<void()> (std::move (task)));
}

DecodingThreads::Outcome DecodingThreads::run (int count, std::shared_ptr<Job> job, const std::atomic<bool>* cancelled,
                                               double stallSeconds, std::atomic<float>* fraction, int maxThreads)
{
    Outcome outcome;

    if (count <= 0)
        return outcome;

    auto batch = std::make_shared<Batch>();
    batch->count = count;
    batch->job = std::move (job);

    const int threads = maxThreads > 0 ? juce::jmin (maxThreads, pool->getNumThreads()) : pool->getNumThreads();
    for (int h = juce::jmin (count, threads); --h >= 0;)
        pool->addJob (std::function<void()> ([batch] { batch->work(); }));

    const auto stallLimit = std::chrono::duration<double> (stallSeconds);
    auto lastProgress = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock (batch->mutex);
    int seen = 0;

    while (batch->finished < count)
    {
        batch->changed.wait_for (lock, std::chrono::milliseconds (10));

        if (cancelled != nullptr && cancelled->load())
            outcome.cancelled = true;
        else if (batch->finished != seen)
            lastProgress = std::chrono::steady_clock::now();
        else if (stallSeconds > 0.0 && std::chrono::steady_clock::now() - lastProgress > stallLimit)
            outcome.stalled = true;

        if (outcome.cancelled || outcome.stalled)
        {
            batch->next = count; // the jobs running finish on their own; none starts
            break;
        }

        seen = batch->finished;
        if (fraction != nullptr)
            fraction->store ((float) seen / (float) count);
    }

    return outcome;
}
