#pragma once

#include "engine/KovaltoProcessor.h"
#include "support/WavFixtures.h"

#include <atomic>
#include <functional>
#include <thread>

// A kit that keeps the audio thread busy, and the other threads a host and an editor bring:
// shared by the allocation and hand-over tests.
namespace realtime
{
    // Sample files written once: stereo and mono hits of several lengths and rates, and
    // velocity-layer folders.
    class BusyKitFiles
    {
    public:
        BusyKitFiles();

        // Files and folders in turn, for load number `index`.
        juce::File pick (int index) const;

    private:
        fixtures::TempFolder root;
        juce::Array<juce::File> sources;
    };

    // All 64 pads active and loaded: one-shot and gated pads, two choke groups, every output bus,
    // the low-pass on some of them, one to three voices each.
    void setUpBusyKit (KovaltoProcessor& processor, const BusyKitFiles& files, double sampleRate, int maxBlockSize);

    // Block `index`'s MIDI: hits on many pads (retriggers and chokes among them, and every few
    // blocks three on every pad), note-offs, velocity-0 note-ons, now and then all notes off or
    // all sound off, a controller, a pitch bend and a SysEx, spread over the block.
    void fillBusyMidi (juce::MidiBuffer& midi, int blockIndex, int blockSize);

    // What the editor does between blocks: moves cutoff, resonance, pitch, pan, volume, envelope
    // and the master settings.
    void moveKnobs (KovaltoProcessor& processor, int blockIndex);

    // What a host's audio thread does before a block when it plays automation: 20 parameter
    // changes (pads' and the master's), set and announced the way JUCE's VST3 wrapper does.
    void changeHostParameters (KovaltoProcessor& processor, int blockIndex);

    bool allFinite (const juce::AudioBuffer<float>& buffer);

    // Does one thing over and over on its own thread (number n the nth time), until destroyed.
    class BackgroundRepeat
    {
    public:
        explicit BackgroundRepeat (std::function<void (int)> work);
        ~BackgroundRepeat();

        int timesDone() const noexcept { return done.load(); }

    private:
        std::atomic<bool> keepGoing { true };
        std::atomic<int> done { 0 };
        std::thread thread;
    };

    // Replaces pads' samples from its own thread, files and folders in turn, until destroyed.
    class BackgroundLoader
    {
    public:
        BackgroundLoader (KovaltoProcessor& processor, const BusyKitFiles& files);
        int loadsDone() const noexcept { return repeat.timesDone(); }

    private:
        BackgroundRepeat repeat;
    };

    // Makes the pads' pitched copies for their pitch of the moment from its own thread, a pad at
    // a time, as the message thread's timer has a decoding thread do once a pitch settles, until
    // destroyed.
    class BackgroundCopyMaker
    {
    public:
        explicit BackgroundCopyMaker (KovaltoProcessor& processor);
        int runsDone() const noexcept { return repeat.timesDone(); }

    private:
        BackgroundRepeat repeat;
    };
}
