#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <thread>

namespace
{
    // Xlib's default error handler exits the process on errors that are harmless without a window
    // manager (a bare Xvfb); a host keeps running.
    int ignoreXError (void*, void*) { return 0; }

    void installLenientXErrorHandler()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set (ignoreXError);
    }

    size_t heapInUse()
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd; // small blocks in use plus mmapped large ones
    }

    // Renders blocks with a steady stream of notes on its own thread until stopped.
    class AudioThread
    {
    public:
        explicit AudioThread (juce::AudioPluginInstance& pluginToRun)
            : plugin (pluginToRun), thread ([this] { run(); }) {}

        ~AudioThread()
        {
            running = false;
            thread.join();
        }

        int blocksRendered() const noexcept { return blocks.load(); }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), 256);
            juce::MidiBuffer midi;
            int note = 0;

            while (running)
            {
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (note++ % 16), (juce::uint8) 100), 17);
                plugin.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        }

        juce::AudioPluginInstance& plugin;
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };
}

TEST (Vst3HostEditor, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (scripts/test.sh starts Xvfb)";

    installLenientXErrorHandler();

    juce::String error;
    auto hosted = host::HostedPlugin::loadVst3 (error);
    ASSERT_NE (hosted, nullptr) << error;
    ASSERT_TRUE (hosted->enableAllBusesAndPrepare (44100.0, 256));
    auto& plugin = hosted->plugin();
    ASSERT_TRUE (plugin.hasEditor());

    AudioThread audio (plugin);
    size_t heapAfterWarmUp = 0;
    constexpr int warmUpRounds = 3, rounds = 20;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1248); // the default size, kept by every reopening
        EXPECT_EQ (editor->getHeight(), 780);

        editor->addToDesktop (0);
        editor->setVisible (true);
        installLenientXErrorHandler(); // in case the plug-in's own windowing put Xlib's back

        // A few of the window's refresh ticks.
        host::runMessageLoopFor (150);

        // Closed while still showing, as hosts do.
        plugin.editorBeingDeleted (editor.get());
        editor.reset();
        host::runMessageLoopFor (20);

        if (round == warmUpRounds - 1)
            heapAfterWarmUp = heapInUse();
    }

    EXPECT_GT (audio.blocksRendered(), rounds);

    // Each window holds a 256 x 256 texture and two typefaces (over a megabyte): a window that
    // was never freed shows up many times over in the heap.
    const auto heapAtEnd = heapInUse();
    EXPECT_LT ((double) heapAtEnd, (double) heapAfterWarmUp + 2.0 * 1024 * 1024)
        << "heap grew from " << heapAfterWarmUp << " to " << heapAtEnd << " bytes";
}
