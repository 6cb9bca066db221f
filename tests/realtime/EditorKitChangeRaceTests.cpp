#include "editor/KovaltoEditor.h"
#include "engine/KovaltoProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host restoring state on its own thread while the user opens and closes the window: the
// restore's report must never reach a window that is being built or torn down (ThreadSanitizer
// watches the hand-over in its build).
TEST (EditorKitChange, RestoresOnAHostThreadWhileTheWindowOpensAndCloses)
{
    KovaltoProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    std::atomic<bool> running { true };
    std::atomic<int> restores { 0 };
    std::thread host ([&] {
        while (running)
        {
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
        }
    });

    for (int round = 0; round < 10; ++round)
    {
        auto editor = std::make_unique<KovaltoEditor> (processor);
        editor->timerCallback();
    }

    running = false;
    host.join();

    EXPECT_GT (restores.load(), 0);
    EXPECT_TRUE (processor.onKitChanged == nullptr);
}
