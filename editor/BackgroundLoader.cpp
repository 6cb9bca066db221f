/*
 * Each load's progress object is shared between the queue of its target and the job on the worker.
 * The worker only appends the target to a locked list; the message thread later takes that list
 * and drops the matching queue entries. A load therefore counts as unfinished until
 * collectFinished() runs, even if its job has ended.
 */
#include "BackgroundLoader.h"

#include "fileaccess/ReadCancellation.h"

BackgroundLoader::BackgroundLoader() = default;

BackgroundLoader::~BackgroundLoader()
{
    for (auto& [target, loads] : unfinished)
        for (auto& progress : loads)
            progress->cancelled = true;

    // Waits without a time limit, because the running job still uses finishedLock and finished,
    // which are destroyed before the pool is.
    worker.removeAllJobs (false, -1);
}

void BackgroundLoader::start (int target, Load load)
{
    auto progress = std::make_shared<LoadProgress>();
    unfinished[target].push_back (progress);

    worker.addJob ([this, target, progress, load = std::move (load)] {
        {
            // Calling the load off stops its reading and parsing too, not only its decoding.
            const ReadCancellation::Scope scope (&progress->cancelled);
            if (! progress->cancelled.load())
                load (*progress);
        }

        const juce::ScopedLock lock (finishedLock);
        finished.push_back (target);
    });
}

const BackgroundLoader::Progress* BackgroundLoader::oldestUnfinished (int padIndex) const
{
    // The pad's own loads come before a whole-kit load, so its progress is the one shown when both
    // are pending.
    for (const int target : { padIndex, (int) wholeKit })
        if (auto it = unfinished.find (target); it != unfinished.end() && ! it->second.empty())
            return &it->second.front();

    return nullptr;
}

bool BackgroundLoader::isLoading (int padIndex) const
{
    return oldestUnfinished (padIndex) != nullptr;
}

float BackgroundLoader::progressOf (int padIndex) const
{
    const auto* progress = oldestUnfinished (padIndex);
    return progress != nullptr ? (*progress)->fraction.load() : 0.0f;
}

std::vector<int> BackgroundLoader::collectFinished()
{
    std::vector<int> done;
    {
        const juce::ScopedLock lock (finishedLock);
        done.swap (finished);
    }

    // One worker runs the loads in the order they started, so a target's oldest load is the one
    // that finished.
    for (const int target : done)
    {
        if (auto it = unfinished.find (target); it != unfinished.end())
        {
            it->second.pop_front();
            // Empty queues are erased because isBusy() tests only whether the map is empty.
            if (it->second.empty())
                unfinished.erase (it);
        }
    }

    return done;
}

void BackgroundLoader::waitUntilIdle()
{
    while (worker.getNumJobs() > 0)
        juce::Thread::sleep (1);
}
