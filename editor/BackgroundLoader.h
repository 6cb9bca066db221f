#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <vector>

// Runs the window's sample and folder loads on a worker thread, one after another, so decoding
// never holds up the message thread and two loads never race on one pad. The message thread
// starts loads, asks what is still loading and collects what finished (from its timer).
class BackgroundLoader
{
public:
    static constexpr int wholeKit = -1; // a load that may change every pad (a folder import)

    BackgroundLoader();
    // Drops loads that have not started and waits for the one that is running.
    ~BackgroundLoader();

    // Message thread. `load` runs on the worker; `target` is the pad it loads into, or wholeKit.
    void start (int target, std::function<void()> load);

    // Message thread: whether a load for this pad (or for the whole kit) has not finished.
    bool isLoading (int padIndex) const;
    bool isBusy() const { return ! unfinished.empty(); }

    // Message thread: the targets whose loads finished since the last call, in finishing order.
    std::vector<int> collectFinished();

    // Blocks until every load started so far has finished (for tools and tests).
    void waitUntilIdle();

private:
    juce::ThreadPool worker { 1 };
    std::map<int, int> unfinished; // target -> loads started and not yet collected; message thread only

    juce::CriticalSection finishedLock; // worker and message thread; never the audio thread
    std::vector<int> finished;

    JUCE_DECLARE_NON_COPYABLE (BackgroundLoader)
};
