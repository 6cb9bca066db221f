/*
 * Keeps the rings of streamed samples filled from a background thread, with no lock on the audio
 * side. claim publishes a sample and start frame through the stream's state word; run passes over
 * the streams repeatedly, and serve opens, tops up by at most one chunk or tears down each
 * according to that state. Sources, scratch buffers and openFiles belong to the reader thread, so
 * the destructor stops it before finishing the streams still in use.
 */
#include "DiskStreamer.h"

#include "StreamedFileSource.h"


DiskStreamer::DiskStreamer (int count, SourceMaker maker)
    : juce::Thread (threadName), makeSource (std::move (maker))
{
    if (! makeSource)
        makeSource = &StreamedFileSource::open;

    ringMemory.calloc ((size_t) count * (size_t) StreamRing::floatsPerRing);
    for (int i = 0; i < count; ++i)
        streams.push_back (std::make_unique<Stream> (ringMemory.get() + (size_t) i * (size_t) StreamRing::floatsPerRing));
    for (auto& channel : scratch)
        channel.resize ((size_t) chunkFrames);
}

void DiskStreamer::start()
{
    // Repeated calls do nothing, even after the thread has been stopped: the flag is spent once.
    std::call_once (started, [this] { startThread(); });
}

DiskStreamer::~DiskStreamer()
{
    stopThread (2000);
    for (auto& stream : streams)
        if (stream->state.load() != free)
            finish (*stream);
}

bool DiskStreamer::stopWithin (int timeoutMs)
{
    // The flag goes up before the wake, so a reader woken from its short wait sees it at once.
    signalThreadShouldExit();
    notify();
    return waitForThreadToExit (timeoutMs);
}

int DiskStreamer::claim (const LoadedSample& sample, std::int64_t from) noexcept
{
    for (int id = 0; id < (int) streams.size(); ++id)
    {
        auto& stream = *streams[(size_t) id];
        int expected = free;
        // Acquire pairs with the release store of free in finish, so the old stream's cleanup is
        // visible here. While claimed, the reader leaves the stream alone and the fields below can
        // be written.
        if (! stream.state.compare_exchange_strong (expected, claimed, std::memory_order_acquire))
            continue;

        const_cast<LoadedSample&> (sample).incReferenceCount();
        stream.sample = &sample;
        stream.from = from;
        // Publishes sample and from: the reader's acquire load of requested guarantees it sees
        // both.
        stream.state.store (requested, std::memory_order_release);
        return id;
    }
    return -1;
}

void DiskStreamer::release (int id) noexcept
{
    // Valid in requested as well as streaming. Call it once per claim, as a freed id may already
    // belong to another voice.
    if (id >= 0 && id < (int) streams.size())
        streams[(size_t) id]->state.store (released, std::memory_order_release);
}

StreamRing* DiskStreamer::ringOf (int id) noexcept
{
    if (id < 0 || id >= (int) streams.size())
        return nullptr;
    auto& stream = *streams[(size_t) id];
    return stream.state.load (std::memory_order_acquire) == streaming ? &stream.ring : nullptr;
}

bool DiskStreamer::lostItsFile (int id) const noexcept
{
    return id >= 0 && id < (int) streams.size() && streams[(size_t) id]->lost.load (std::memory_order_acquire);
}

void DiskStreamer::finish (Stream& stream)
{
    stream.source.reset();
    if (stream.sample != nullptr)
        const_cast<LoadedSample*> (stream.sample)->decReferenceCount(); // the last reference frees the sample here, off the audio thread
    stream.sample = nullptr;
    // Both flags are cleared before free is published, or the next claimant could inherit them.
    stream.ended.store (false, std::memory_order_relaxed);
    stream.lost.store (false, std::memory_order_relaxed);
    stream.state.store (free, std::memory_order_release);
}

bool DiskStreamer::serve (Stream& stream)
{
    switch (stream.state.load (std::memory_order_acquire))
    {
        case requested:
        {
            stream.source = makeSource (*stream.sample, stream.from, openFiles);
            stream.ring.reset (stream.from);
            stream.lost.store (stream.source == nullptr, std::memory_order_relaxed);
            stream.ended.store (stream.source == nullptr, std::memory_order_relaxed);
            int expected = requested; // the voice may have let go meanwhile
            // If release came during the open, the exchange fails, released stands and the next
            // pass finishes the stream. A failed open still becomes streaming, with an empty ring
            // and lost set.
            stream.state.compare_exchange_strong (expected, streaming, std::memory_order_release);
            return true;
        }

        case released:
            finish (stream);
            return true;

        case streaming:
        {
            if (stream.source == nullptr || stream.ended.load (std::memory_order_relaxed))
                return false;

            const int frames = std::min (chunkFrames, stream.ring.space());
            // With 4096-frame chunks, 1000 free frames are left for later, while 3000 are read
            // now.
            if (frames < chunkFrames / 4)
                return false; // full enough: fill others first

            const int got = stream.source->read (scratch[0].data(), scratch[1].data(), frames);
            if (got > 0)
                stream.ring.write (scratch[0].data(), scratch[1].data(), got);
            else
            {
                // At the end, or unreadable: the voice fades where the frames stop.
                stream.lost.store (got < 0, std::memory_order_relaxed);
                stream.ended.store (true, std::memory_order_release);
            }
            return true;
        }

        default:
            return false;
    }
}

void DiskStreamer::run()
{
    auto lastTidy = juce::Time::getMillisecondCounter();

    while (! threadShouldExit())
    {
        bool worked = false;
        // serve stands first so that it runs for every stream; the other order would skip the rest
        // once one had worked.
        for (auto& stream : streams)
            worked = serve (*stream) || worked;

        // Unsigned subtraction keeps the interval right when the millisecond counter wraps.
        if (const auto now = juce::Time::getMillisecondCounter(); now - lastTidy > 500)
        {
            openFiles.closeUnused(); // the files of samples a load has replaced
            lastTidy = now;
        }

        passDone.signal();
        if (! worked)
            wait (1); // the audio thread cannot signal without a lock: look again soon
    }
}

bool DiskStreamer::waitForFramesAhead (int frames, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        bool settled = true;
        for (auto& stream : streams)
        {
            const auto state = stream->state.load (std::memory_order_acquire);
            // The target is capped because serve stops topping up below 1024 free frames; waiting
            // for a completely full ring might never end.
            if (state == claimed || state == requested || state == released)
                settled = false;
            else if (state == streaming && ! stream->ended.load (std::memory_order_acquire)
                     && stream->ring.end() - stream->ring.first() < std::min (frames, StreamRing::capacity - chunkFrames / 4))
                settled = false;
        }

        if (settled)
            return true;
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        // Only an offline render or a test waits: it may block, so it sleeps until the reader
        // has made a pass rather than spin on a core the reader could use.
        notify();
        passDone.wait (2);
    }
}
