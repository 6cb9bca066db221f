/*
 * Blocks the stopping signals, then leaves a detached thread waiting for one. When it arrives,
 * that thread deletes whatever add() registered and forget() has not withdrawn, and ends the
 * process. One mutex guards the list.
 */
#include "InterruptCleanup.h"

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace
{
    std::mutex& registryLock()
    {
        static std::mutex lock;
        return lock;
    }

    juce::Array<juce::File>& registry()
    {
        static juce::Array<juce::File> files;
        return files;
    }

    // One set serves both the mask and sigwait(), which needs its signals blocked beforehand.
    sigset_t stoppingSignals()
    {
        sigset_t signals;
        sigemptyset (&signals);
        sigaddset (&signals, SIGINT);
        sigaddset (&signals, SIGTERM);
        sigaddset (&signals, SIGHUP);
        return signals;
    }
}

void InterruptCleanup::install()
{
    const auto signals = stoppingSignals();
    if (pthread_sigmask (SIG_BLOCK, &signals, nullptr) != 0)
        return;

    std::thread ([signals] {
        int signal = 0;
        while (sigwait (&signals, &signal) != 0)
        {
        }

        // Held to the end: no file is registered or committed while the program stops.
        registryLock().lock();
        for (const auto& file : registry())
            file.isDirectory() ? file.deleteRecursively() : file.deleteFile();

        // Skips static destructors and exit handlers, which could otherwise wait on the lock still
        // held here. SIGINT, 2, gives status 130.
        std::_Exit (128 + signal);
    }).detach();
}

void InterruptCleanup::add (const juce::File& temporary)
{
    const std::lock_guard<std::mutex> lock (registryLock());
    // A path added twice is held once.
    registry().addIfNotAlreadyThere (temporary);
}

void InterruptCleanup::forget (const juce::File& temporary)
{
    const std::lock_guard<std::mutex> lock (registryLock());
    registry().removeAllInstancesOf (temporary);
}
