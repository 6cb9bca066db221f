#include "BackgroundLoader.h"

BackgroundLoader::BackgroundLoader() = default;

BackgroundLoader::~BackgroundLoader()
{
    worker.removeAllJobs (false, -1);
}

void BackgroundLoader::start (int target, std::function<void()> load)
{
    ++unfinished[target];

    worker.addJob ([this, target, load = std::move (load)] {
        load();
        const juce::ScopedLock lock (finishedLock);
        finished.push_back (target);
    });
}

bool BackgroundLoader::isLoading (int padIndex) const
{
    return unfinished.count (padIndex) > 0 || unfinished.count (wholeKit) > 0;
}

std::vector<int> BackgroundLoader::collectFinished()
{
    std::vector<int> done;
    {
        const juce::ScopedLock lock (finishedLock);
        done.swap (finished);
    }

    for (const int target : done)
        if (auto it = unfinished.find (target); it != unfinished.end() && --it->second <= 0)
            unfinished.erase (it);

    return done;
}

void BackgroundLoader::waitUntilIdle()
{
    while (worker.getNumJobs() > 0)
        juce::Thread::sleep (1);
}
