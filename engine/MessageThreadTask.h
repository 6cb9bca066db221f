#pragma once

#include <functional>

// Calls a function on the message thread a few times a second, and can be stopped from any
// thread. Hosts make, restore and destroy a plug-in on threads of their own while the message
// thread runs the framework's timers: a timer stopped on another thread may still be in its
// callback, or about to enter it, when its owner's members are already gone.
class MessageThreadTask
{
public:
    MessageThreadTask (std::function<void()> task, int intervalMs);

    // Waits for a call in progress; none follows. Off the message thread the timer itself is
    // deleted there, after any call it had already begun.
    ~MessageThreadTask();

    MessageThreadTask (const MessageThreadTask&) = delete;
    MessageThreadTask& operator= (const MessageThreadTask&) = delete;

private:
    class Ticker;
    Ticker* ticker;
};
