#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// A built Kovalto bundle loaded the way a host loads it, plus the chores every host-side test
// repeats: enabling buses, rendering blocks with MIDI, collecting what comes back.
namespace host
{
    // The bundles the build made (from KOVALTO_VST3_BUNDLE / KOVALTO_LV2_BUNDLE, which ctest sets;
    // the LV2 bundle falls back to the one next to the VST3 bundle).
    juce::File builtVst3Bundle();
    juce::File builtLv2Bundle();

    // The LV2 plug-in URI the bundle declares.
    extern const char* const lv2Uri;

    class HostedPlugin
    {
    public:
        // Null with `error` set when the bundle cannot be found, scanned or instantiated.
        static std::unique_ptr<HostedPlugin> loadVst3 (juce::String& error, double sampleRate = 44100.0, int blockSize = 512);
        static std::unique_ptr<HostedPlugin> loadLv2 (juce::String& error, double sampleRate = 44100.0, int blockSize = 512);

        // A VST3 instance with every output bus on, prepared at 44.1 kHz and 512 frames.
        static std::unique_ptr<HostedPlugin> loadPreparedVst3 (juce::String& error);

        ~HostedPlugin();

        juce::AudioPluginInstance& plugin() noexcept { return *instance; }
        const juce::PluginDescription& description() const noexcept { return pluginDescription; }

        // Enables every output bus and prepares for playing; true when the host accepted it.
        bool enableAllBusesAndPrepare (double sampleRate = 44100.0, int blockSize = 512);

        // Applies `layout`, then prepares; false when the plug-in refused the layout.
        bool setLayoutAndPrepare (const juce::AudioProcessor::BusesLayout& layout,
                                  double sampleRate = 44100.0, int blockSize = 512);

        // The host's whole state of the plug-in with `pluginChunk` (the plug-in's own state) where
        // the format's wrapper keeps it, ready for setStateInformation; empty if there is no such place.
        juce::MemoryBlock hostStateWith (const juce::MemoryBlock& pluginChunk);

        bool isLv2() const;

        // Tests render blocks as fast as they run, and say so as a host bouncing offline does
        // (the plug-in then waits for its disk reader); from the next prepare on, this one plays
        // at a device's pace, as a live host does, and says that instead.
        void playInRealTime() noexcept { offline = false; }

        double getSampleRate() const noexcept { return sampleRate; }
        int getBlockSize() const noexcept { return blockSize; }

    private:
        HostedPlugin() = default;
        static std::unique_ptr<HostedPlugin> load (std::unique_ptr<juce::AudioPluginFormat> format,
                                                   const juce::String& fileOrIdentifier,
                                                   const juce::FileSearchPath& searchPath,
                                                   double sampleRate, int blockSize, juce::String& error);
        void prepare (double newSampleRate, int newBlockSize);

        std::unique_ptr<juce::AudioPluginFormat> format; // outlives the instance
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::PluginDescription pluginDescription;
        double sampleRate = 44100.0;
        int blockSize = 512;
        bool offline = true;
    };

    // A MIDI event at a frame counted from the start of a render.
    struct TimedMidi
    {
        int frame = 0;
        juce::MidiMessage message;
    };

    struct Rendered
    {
        juce::AudioBuffer<float> audio; // all channels, all blocks in a row
        std::vector<TimedMidi> midiOut; // what the plug-in sent back, frames counted like the input
    };

    // Renders numBlocks blocks of the prepared block size through every channel the plug-in has,
    // delivering `events` in the block and at the offset their frame falls on; `beforeBlock` (if
    // set) runs before each block with its number, as a host's automation sets parameters.
    Rendered renderBlocks (juce::AudioPluginInstance& plugin, int blockSize, int numBlocks,
                           const std::vector<TimedMidi>& events = {},
                           const std::function<void (int block)>& beforeBlock = {});

    // How many frames of a channel are louder than `level`.
    int framesAbove (const juce::AudioBuffer<float>& audio, int channel, float level);

    // Peak magnitude of a channel range of a rendered buffer (all channels when numChannels < 0).
    float peak (const juce::AudioBuffer<float>& audio, int firstChannel = 0, int numChannels = -1);

    // A plug-in chunk wrapped the way JUCE's VST3 host wraps a component state, for
    // setStateInformation on a hosted VST3 instance: how a test hands the plug-in a kit (a host
    // cannot load samples itself).
    juce::MemoryBlock vst3HostState (const juce::XmlElement& pluginState);

    // Runs the message loop (timers, async updates) on this thread for a while, as a host's
    // message thread does between calls.
    void runMessageLoopFor (int milliseconds);

    // A layout with every output bus stereo, to be changed bus by bus.
    juce::AudioProcessor::BusesLayout allStereo (const juce::AudioProcessor& plugin);
}
