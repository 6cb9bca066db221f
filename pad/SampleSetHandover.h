#pragma once

#include "SampleSet.h"

#include <atomic>
#include <mutex>
#include <vector>

// Hands a pad's sample set from the loading threads to the audio thread without the audio thread
// ever waiting, allocating or freeing.
//
// The loader publishes a complete set with one atomic exchange. The audio thread reads the
// published pointer inside an AudioScope; a scope is all the audio thread needs to touch a set,
// and it drops every pointer into an older set when it sees a newer one. A replaced set is
// therefore freed (on the publishing thread) as soon as no scope that could have seen it is open.
class SampleSetHandover
{
public:
    SampleSetHandover() = default;
    ~SampleSetHandover();

    //==== Loading side (message thread or the host's state thread) ====

    // Makes `set` the published set (null publishes an empty one) and frees the one it replaces once the audio
    // thread can no longer be using it: at once, waiting briefly for the block in progress, or
    // (`freeNow` false) at the next freeRetiredSoon or collectRetired.
    void publish (SampleSet::Ptr set, bool freeNow = true);

    // Waits briefly for the audio thread to move past the sets replaced so far, and frees them.
    void freeRetiredSoon();

    // The published set as the loading side sees it.
    SampleSet::Ptr current() const;

    // The generation of the published set (0 before the first), without a lock: any thread.
    std::uint64_t publishedGeneration() const noexcept { return latestGeneration.load (std::memory_order_relaxed); }

    // Frees replaced sets the audio thread has moved past. Called by publish; call it again from
    // a timer for the sets still in use then.
    void collectRetired();

    int numRetiredForTesting() const;

    //==== Audio side ====

    class AudioScope
    {
    public:
        explicit AudioScope (SampleSetHandover& owner) noexcept;
        ~AudioScope() noexcept;

        SampleSet* set() const noexcept { return published; }

        // 0 before anything was published.
        std::uint64_t generation() const noexcept { return published != nullptr ? published->generation : 0; }

    private:
        SampleSetHandover& handover;
        SampleSet* published;

        JUCE_DECLARE_NON_COPYABLE (AudioScope)
    };

private:
    struct Retired
    {
        SampleSet::Ptr set;
        std::uint32_t epochWhenRetired;
    };

    static bool audioHasMovedPast (std::uint32_t epochWhenRetired, std::uint32_t epochNow) noexcept
    {
        // Even: no scope was open when the set was retired; otherwise one scope must have closed.
        return (epochWhenRetired & 1u) == 0 || epochNow != epochWhenRetired;
    }

    std::atomic<SampleSet*> published { nullptr };
    std::uint64_t lastGeneration = 0;
    std::atomic<std::uint64_t> latestGeneration { 0 };
    std::atomic<std::uint32_t> audioEpoch { 0 }; // odd while an AudioScope is open

    mutable std::mutex loaderMutex; // loading threads only; the audio thread never takes it
    SampleSet::Ptr publishedRef;
    std::vector<Retired> retired;

    JUCE_DECLARE_NON_COPYABLE (SampleSetHandover)
};
