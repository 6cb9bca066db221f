#include "SampleSetHandover.h"

#include <thread>

SampleSetHandover::~SampleSetHandover()
{
    published.store (nullptr);
}

void SampleSetHandover::publish (SampleSet::Ptr set, bool freeNow)
{
    if (set == nullptr)
        set = new SampleSet();

    {
        const std::lock_guard<std::mutex> lock (loaderMutex);

        jassert (set->generation == 0); // a set is published once; its fields are read by the audio thread
        set->generation = ++lastGeneration;
        published.exchange (set.get());
        latestGeneration.store (set->generation, std::memory_order_relaxed);
        retired.push_back ({ std::move (publishedRef), audioEpoch.load() });
        publishedRef = std::move (set);
    }

    if (freeNow)
        freeRetiredSoon();
}

void SampleSetHandover::freeRetiredSoon()
{
    std::uint32_t epochWhenRetired = 0;
    {
        const std::lock_guard<std::mutex> lock (loaderMutex);
        if (retired.empty())
            return;
        epochWhenRetired = retired.back().epochWhenRetired;
    }

    // An audio scope lasts at most one block: waiting briefly here usually frees the old set at
    // once, so memory does not pile up between loads. The audio thread never waits for us, and
    // nor does a timer collecting meanwhile: the lock is not held while waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (250);

    while (! audioHasMovedPast (epochWhenRetired, audioEpoch.load()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    collectRetired();
}

SampleSet::Ptr SampleSetHandover::current() const
{
    std::lock_guard<std::mutex> lock (loaderMutex);
    return publishedRef;
}

void SampleSetHandover::collectRetired()
{
    std::vector<Retired> toFree;

    {
        std::lock_guard<std::mutex> lock (loaderMutex);
        const auto epochNow = audioEpoch.load();

        for (auto it = retired.begin(); it != retired.end();)
        {
            if (audioHasMovedPast (it->epochWhenRetired, epochNow))
            {
                toFree.push_back (std::move (*it));
                it = retired.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Freed here, outside the lock; an editor holding a reference keeps its sample alive.
    toFree.clear();
}

int SampleSetHandover::numRetiredForTesting() const
{
    std::lock_guard<std::mutex> lock (loaderMutex);
    return (int) retired.size();
}

SampleSetHandover::AudioScope::AudioScope (SampleSetHandover& owner) noexcept
    : handover (owner)
{
    // Both sequentially consistent: either the loader sees this scope open, or this load sees the
    // loader's new pointer.
    handover.audioEpoch.fetch_add (1);
    published = handover.published.load();
}

SampleSetHandover::AudioScope::~AudioScope() noexcept
{
    handover.audioEpoch.fetch_add (1);
}
