#pragma once

#include "LoadedSample.h"
#include "OpenSampleFiles.h"
#include "StreamRing.h"
#include "StreamSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The background reader of streamed samples. A voice that plays a sample held only in part
// claims one of a fixed number of streams from the audio thread, naming the first frame it needs
// past the held part; this thread opens the file and keeps the stream's ring filled ahead of the
// voice, converted to the host's rate. The audio thread never waits for it: it reads what is
// there, and a voice the reader could not keep up with fades out and is counted as an underrun.
//
// The hand-over is lock-free: each stream has one state word that moves free -> claimed ->
// requested (audio thread) -> streaming (reader) -> released (audio thread) -> free (reader). A
// claimed stream holds a reference to its sample, taken on the audio thread (an atomic count,
// no allocation) and dropped on this thread, so a sample a load replaced is never freed under
// the reader, nor on the audio thread.
class DiskStreamer : private juce::Thread
{
public:
    // Opens what a stream reads: by default the sample's file (StreamedFileSource), borrowed
    // from the files the reader keeps open. Tests pass a source that answers late or not at all.
    using SourceMaker = std::function<std::unique_ptr<StreamSource> (const LoadedSample&, std::int64_t from, OpenSampleFiles&)>;

    // Eight hits on each of 64 pads, and room for those whose streams the reader is still letting
    // go of (a busy reader frees them late); a hit beyond them plays its held part and fades (an underrun).
    static constexpr int defaultStreams = 640;
    static constexpr const char* threadName = "Kovalto reader"; // Linux names threads in 15 characters

    // The streams and their rings are made here; the reader thread starts with start().
    explicit DiskStreamer (int streams = defaultStreams, SourceMaker makeSource = {});
    ~DiskStreamer() override;

    // Tells the reader to stop and waits up to `timeoutMs` for it: false when it is still inside
    // a read (of a file on a dead mount, say), which it leaves for good once the read returns.
    bool stopWithin (int timeoutMs);

    // Starts the reader thread, if it is not running yet (any thread but the audio thread).
    void start();

    // Audio thread. A stream of `sample` from frame `from` on, or -1 when all are taken.
    int claim (const LoadedSample& sample, std::int64_t from) noexcept;
    // Audio thread. The voice no longer reads stream `id`.
    void release (int id) noexcept;
    // Audio thread. The ring of stream `id` once the reader has started it, else null.
    StreamRing* ringOf (int id) noexcept;
    // True when the stream's file could not be opened or read as the sample it was loaded as.
    bool lostItsFile (int id) const noexcept;

    void countUnderrun() noexcept { underrunCount.fetch_add (1, std::memory_order_relaxed); }
    // Hits cut short because their frames were not read in time, since the start.
    std::uint64_t underruns() const noexcept { return underrunCount.load (std::memory_order_relaxed); }

    // For tests and offline rendering: waits (up to `timeoutMs`) until every stream is started
    // and holds `frames` frames ahead of its voice (at most a ring's), or its sample's end; true if so.
    bool waitForFramesAhead (int frames, int timeoutMs);
    // The same with every ring full.
    bool waitUntilFilled (int timeoutMs) { return waitForFramesAhead (StreamRing::capacity - chunkFrames / 4, timeoutMs); }

private:
    enum State : int
    {
        free,
        claimed,
        requested,
        streaming,
        released
    };

    struct Stream
    {
        explicit Stream (float* ringMemory) noexcept : ring (ringMemory) {}

        std::atomic<int> state { free };
        std::atomic<bool> ended { false }; // no more frames come: the sample's end, or a lost file
        std::atomic<bool> lost { false };
        const LoadedSample* sample = nullptr; // referenced while claimed; written before `requested`
        std::int64_t from = 0;
        StreamRing ring;
        std::unique_ptr<StreamSource> source; // reader thread only
    };

    // Frames read at a time: large enough that a file read is worth its cost, small enough that
    // one stream does not keep the others waiting.
    static constexpr int chunkFrames = 4096;

    void run() override;
    bool serve (Stream& stream); // true when it did something
    void finish (Stream& stream);

    // Every ring's frames in one block, calloc'd: pages no stream reaches are never made resident.
    juce::HeapBlock<float> ringMemory;
    std::vector<std::unique_ptr<Stream>> streams;
    SourceMaker makeSource;
    OpenSampleFiles openFiles; // the reader thread's; outlives every stream's source
    std::vector<float> scratch[2];
    std::atomic<std::uint64_t> underrunCount { 0 };
    juce::WaitableEvent passDone; // signalled after each pass over the streams, for an offline wait
    std::once_flag started;

    JUCE_DECLARE_NON_COPYABLE (DiskStreamer)
};
