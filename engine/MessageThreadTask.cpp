#include "MessageThreadTask.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

class MessageThreadTask::Ticker : private juce::Timer
{
public:
    Ticker (std::function<void()> taskToRun, int intervalMs) : task (std::move (taskToRun))
    {
        startTimer (intervalMs);
    }

    // Any thread.
    void detach()
    {
        {
            const std::lock_guard<std::mutex> lock (taskLock);
            task = nullptr;
        }
        stopTimer();
    }

private:
    void timerCallback() override
    {
        const std::lock_guard<std::mutex> lock (taskLock);
        if (task)
            task();
    }

    std::mutex taskLock; // held through each call, so detach() waits for one in progress
    std::function<void()> task;
};

MessageThreadTask::MessageThreadTask (std::function<void()> task, int intervalMs)
    : ticker (new Ticker (std::move (task), intervalMs))
{
}

MessageThreadTask::~MessageThreadTask()
{
    ticker->detach();

    // The message thread may have taken the timer out of its queue before detach() and not yet
    // called it: only that thread knows when it has moved on, so it deletes the timer.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        delete ticker;
        return;
    }

    // Deleted with the message once the message thread has run it, or with the queue if the
    // message loop ends first (then nothing calls timers any more).
    std::shared_ptr<Ticker> detached (ticker);
    juce::MessageManager::callAsync ([detached] {});
}
