#pragma once

#include "KitSampleDecoder.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Runs loading jobs one after another on a thread of its own, so the editor never waits for a
// kit to decode. Each job gets a LoadProgress: the editor polls its fraction, and a job called
// off finds it cancelled (it still runs, so that it can report that it was called off).
class KitLoadQueue
{
public:
    using Job = std::function<void (LoadProgress&)>;

    KitLoadQueue() = default;
    ~KitLoadQueue(); // calls off the running job and waits for it; queued jobs do not run

    // Queues a job. `callsOffOthers`: the running and queued jobs are called off first.
    void start (Job job, bool callsOffOthers);

    // Calls off the running and queued jobs (they still run, finding themselves cancelled).
    void callOffAll();

    bool isBusy() const;

    // The running job's share done (0..1); 1 when idle.
    float progress() const;

private:
    struct Entry
    {
        Job job;
        std::shared_ptr<LoadProgress> progress;
    };

    void run();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Entry> queue;
    std::shared_ptr<LoadProgress> running;
    bool stopping = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (KitLoadQueue)
};
