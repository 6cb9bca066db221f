#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Hands an immutable, reference-counted object (a pad's samples, their pitched copies) from the
// loading threads to the audio thread without the audio thread ever waiting, allocating or freeing.
//
// The loader publishes a complete object with one atomic exchange. The audio thread reads the
// published pointer inside an AudioScope; a scope is all the audio thread needs to touch an
// object, and it drops every pointer into an older one when it sees a newer one. A replaced
// object is therefore freed (on the publishing thread) as soon as no scope that could have seen
// it is open. `Published` has a `generation` field (0 until published) and a `Ptr` type.
template <typename Published>
class PublishedHandover
{
public:
    using Ptr = typename Published::Ptr;

    PublishedHandover() = default;
    ~PublishedHandover() { published.store (nullptr); }

    //==== Loading side (message thread or the host's state thread) ====

    // Makes `object` the published one (null publishes an empty one) and frees the one it
    // replaces once the audio thread can no longer be using it: at once, waiting briefly for the
    // block in progress, or (`freeNow` false) at the next freeRetiredSoon or collectRetired.
    void publish (Ptr object, bool freeNow = true)
    {
        if (object == nullptr)
            object = new Published();

        {
            const std::lock_guard<std::mutex> lock (loaderMutex);

            jassert (object->generation == 0); // published once; its fields are read by the audio thread
            object->generation = ++lastGeneration;
            published.exchange (object.get());
            latestGeneration.store (object->generation, std::memory_order_relaxed);
            retired.push_back ({ std::move (publishedRef), audioEpoch.load() });
            publishedRef = std::move (object);
        }

        if (freeNow)
            freeRetiredSoon();
    }

    // Waits briefly for the audio thread to move past the objects replaced so far, and frees them.
    void freeRetiredSoon()
    {
        std::uint32_t epochWhenRetired = 0;
        {
            const std::lock_guard<std::mutex> lock (loaderMutex);
            if (retired.empty())
                return;
            epochWhenRetired = retired.back().epochWhenRetired;
        }

        // An audio scope lasts at most one block: waiting briefly here usually frees the old
        // object at once, so memory does not pile up between loads. The audio thread never waits
        // for us, and nor does a timer collecting meanwhile: the lock is not held while waiting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (250);

        while (! audioHasMovedPast (epochWhenRetired, audioEpoch.load()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();

        collectRetired();
    }

    // The published object as the loading side sees it.
    Ptr current() const
    {
        const std::lock_guard<std::mutex> lock (loaderMutex);
        return publishedRef;
    }

    // The generation of the published object (0 before the first), without a lock: any thread.
    std::uint64_t publishedGeneration() const noexcept { return latestGeneration.load (std::memory_order_relaxed); }

    // Frees replaced objects the audio thread has moved past. Called by publish; call it again
    // from a timer for those still in use then.
    void collectRetired()
    {
        std::vector<Retired> toFree;

        {
            const std::lock_guard<std::mutex> lock (loaderMutex);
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

        // Freed here, outside the lock; an editor holding a reference keeps its object alive.
        toFree.clear();
    }

    int numRetiredForTesting() const
    {
        const std::lock_guard<std::mutex> lock (loaderMutex);
        return (int) retired.size();
    }

    //==== Audio side ====

    class AudioScope
    {
    public:
        explicit AudioScope (PublishedHandover& owner) noexcept
            : handover (owner)
        {
            // Both sequentially consistent: either the loader sees this scope open, or this load
            // sees the loader's new pointer.
            handover.audioEpoch.fetch_add (1);
            published = handover.published.load();
        }

        ~AudioScope() noexcept { handover.audioEpoch.fetch_add (1); }

        Published* set() const noexcept { return published; }

        // 0 before anything was published.
        std::uint64_t generation() const noexcept { return published != nullptr ? published->generation : 0; }

    private:
        PublishedHandover& handover;
        Published* published;

        JUCE_DECLARE_NON_COPYABLE (AudioScope)
    };

private:
    struct Retired
    {
        Ptr object;
        std::uint32_t epochWhenRetired;
    };

    static bool audioHasMovedPast (std::uint32_t epochWhenRetired, std::uint32_t epochNow) noexcept
    {
        // Even: no scope was open when the object was retired; otherwise one scope must have closed.
        return (epochWhenRetired & 1u) == 0 || epochNow != epochWhenRetired;
    }

    std::atomic<Published*> published { nullptr };
    std::uint64_t lastGeneration = 0;
    std::atomic<std::uint64_t> latestGeneration { 0 };
    std::atomic<std::uint32_t> audioEpoch { 0 }; // odd while an AudioScope is open

    mutable std::mutex loaderMutex; // loading threads only; the audio thread never takes it
    Ptr publishedRef;
    std::vector<Retired> retired;

    JUCE_DECLARE_NON_COPYABLE (PublishedHandover)
};
