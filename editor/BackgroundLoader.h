#pragma once

#include "engine/KitSampleDecoder.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Runs the window's sample and folder loads on a worker thread, one after another, so decoding
// never holds up the message thread and two loads from the window never race on one pad. The
// message thread starts loads, asks what is still loading and how far it has come, and collects
// what finished (from its timer).
class BackgroundLoader
{
public:
    static constexpr int wholeKit = -1; // a load that may change every pad (a folder import)

    using Load = std::function<void (LoadProgress&)>;

    BackgroundLoader();
    // Drops loads that have not started, calls off the one that is running and waits for it.
    ~BackgroundLoader();

    // Message thread. `load` runs on the worker and reports into the progress it is given;
    // `target` is the pad it loads into, or wholeKit.
    void start (int target, Load load);

    // Message thread: whether a load for this pad (or for the whole kit) has not finished, and the
    // share of its files decoded so far (0 when none is running).
    bool isLoading (int padIndex) const;
    float progressOf (int padIndex) const;

    // Message thread: whether any load has not finished (or not been collected).
    bool isBusy() const noexcept { return ! unfinished.empty(); }

    // Message thread: the targets whose loads finished since the last call, in finishing order.
    std::vector<int> collectFinished();

    // Blocks until every load started so far has finished (for tools and tests).
    void waitUntilIdle();

private:
    using Progress = std::shared_ptr<LoadProgress>;

    const Progress* oldestUnfinished (int padIndex) const;

    juce::ThreadPool worker { 1 };
    std::map<int, std::deque<Progress>> unfinished; // target -> its loads, oldest first; message thread only

    juce::CriticalSection finishedLock; // worker and message thread; never the audio thread
    std::vector<int> finished;

    JUCE_DECLARE_NON_COPYABLE (BackgroundLoader)
};
