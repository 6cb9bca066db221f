#pragma once

#include "engine/DecodingThreads.h"
#include "pad/SampleOverview.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The overviews of the streamed samples one window draws. A drawing asks for the sample it
// shows; the first ask reads its file on the decoding threads, and the window's timer takes the
// result up and repaints. Nothing is read for a window never opened, a sample held whole, or a
// host that never draws. Message thread only; the readers hand their results over under a lock
// only they and the message thread take, never the audio thread.
class WaveformOverviews
{
public:
    WaveformOverviews();
    ~WaveformOverviews(); // reads still running are told to stop and drop their result

    // `sample`'s overview once read; null before (the first call asks for it), for a sample held
    // whole, and for one whose file could not be read as loaded.
    std::shared_ptr<const SampleOverview> find (const LoadedSample::Ptr& sample);

    // Takes up the overviews read since the last call; true when one arrived (the drawings repaint).
    // Forgets the samples only this holds any more.
    bool takeArrivals();

private:
    struct Arrivals
    {
        std::mutex lock;
        std::vector<std::pair<LoadedSample::Ptr, std::shared_ptr<const SampleOverview>>> read; // null: none could be
        std::atomic<bool> stop { false };
    };

    struct Entry
    {
        LoadedSample::Ptr sample; // keeps the key's address from being reused
        std::shared_ptr<const SampleOverview> overview;
    };

    juce::SharedResourcePointer<DecodingThreads> threads; // kept while the window lives: the reads asked for run
    std::shared_ptr<Arrivals> arrivals = std::make_shared<Arrivals>();
    std::map<const LoadedSample*, Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (WaveformOverviews)
};
