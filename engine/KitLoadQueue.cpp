/*
 * Appends jobs to a queue under one mutex; a single worker thread, created by the first start(),
 * takes them in order and runs them unlocked. Cancelling only sets a flag in a job's LoadProgress,
 * so a running job ends early only if it checks that flag.
 */
#include "KitLoadQueue.h"

KitLoadQueue::~KitLoadQueue()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
        queue.clear();
        if (running != nullptr)
            running->cancelled = true;
    }

    wake.notify_all();

    // Joined with the mutex released: run() must retake it after its job before it can see
    // `stopping`.
    if (thread.joinable())
        thread.join();
}

void KitLoadQueue::start (Job job, bool callsOffOthers)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (callsOffOthers)
        {
            if (running != nullptr)
                running->cancelled = true;
            for (auto& entry : queue)
                entry.progress->cancelled = true;
        }

        // Added after the flags are set, so the new job is not called off with the others.
        queue.push_back ({ std::move (job), std::make_shared<LoadProgress>() });

        if (! thread.joinable())
            thread = std::thread ([this] { run(); });
    }

    wake.notify_all();
}

void KitLoadQueue::callOffAll()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (running != nullptr)
        running->cancelled = true;
    for (auto& entry : queue)
        entry.progress->cancelled = true;
}

bool KitLoadQueue::isBusy() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return running != nullptr || ! queue.empty();
}

float KitLoadQueue::progress() const
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (running != nullptr)
        return running->fraction.load();

    // A job queued but not yet picked up reads as 0, not as idle.
    return queue.empty() ? 1.0f : 0.0f;
}

void KitLoadQueue::run()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        wake.wait (lock, [this] { return stopping || ! queue.empty(); });

        if (stopping)
            return;

        auto entry = std::move (queue.front());
        queue.pop_front();
        // Set under the same lock as the pop, so isBusy() sees no gap between queued and running.
        running = entry.progress;

        lock.unlock();
        entry.job (*entry.progress);
        entry = {}; // the job's captures go before the next one starts
        lock.lock();

        running = nullptr;
    }
}
