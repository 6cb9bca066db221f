#pragma once

#include <juce_core/juce_core.h>

// A render stopped by SIGINT or SIGTERM (Ctrl-C, a job manager, a shutdown) removes its
// temporary files as a failed one does. The signals are blocked in every thread and taken by one
// thread of their own, which may do anything a normal thread does: it deletes every file and
// folder registered here, then ends the program with the shell's status for the signal.
class InterruptCleanup
{
public:
    // Call first in main(), before any other thread starts, so that every thread inherits the
    // blocked signals.
    static void install();

    // Registers a temporary file or folder of the render; forget() once it is gone or committed.
    static void add (const juce::File& temporary);
    static void forget (const juce::File& temporary);
};
