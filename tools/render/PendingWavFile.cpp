/*
 * Collects stereo float frames in a 65536-frame buffer and writes each full buffer to a temporary
 * WAV file on a second thread. The caller fills `pending`; handOverPending() waits for the
 * previous block, swaps `pending` with `writing` and wakes the thread. `framesToWrite`, guarded by
 * `handover`, decides who may touch `writing`: the thread while it is above 0, the caller once it
 * is 0 again. commit() comes last, since it closes the writer, and it is the step that replaces
 * the target.
 */
#include "PendingWavFile.h"

#include "InterruptCleanup.h"

#include <limits>
#include <utility>

PendingWavFile::PendingWavFile (const juce::File& targetFile, double sampleRate, int bitDepth)
    : target (targetFile), temporary (targetFile)
{
    if (target.isDirectory())
    {
        openResult = juce::Result::fail ("output is a folder: " + target.getFullPathName());
        return;
    }

    if (! target.getParentDirectory().isDirectory())
    {
        openResult = juce::Result::fail ("output folder does not exist: " + target.getParentDirectory().getFullPathName());
        return;
    }

    // Registered before the stream creates the file, so the file never exists on disk without
    // being registered.
    InterruptCleanup::add (temporary.getFile());
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
    {
        openResult = juce::Result::fail ("cannot write to output folder " + target.getParentDirectory().getFullPathName()
                                         + ": " + stream->getStatus().getErrorMessage());
        return;
    }

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, 2, bitDepth, {}, 0));

    if (writer == nullptr)
    {
        openResult = juce::Result::fail ("cannot write a " + juce::String (bitDepth) + "-bit WAV file at "
                                         + juce::String (sampleRate) + " Hz: " + target.getFullPathName());
        return;
    }

    // Released only after the null check, because a failed createWriterFor leaves the stream with
    // its unique_ptr. `output` dangles once the writer is reset.
    output = stream.release(); // the writer owns it now
    // Left samples take the first 65536 ints and right samples the second 65536.
    integers.resize (2 * (size_t) framesPerWrite);
    // Started last, when the writer and `integers` are ready. After an early return above there is
    // no thread, which is why the destructor tests joinable().
    fileThread = std::thread ([this] { writeOnFileThread(); });
}

PendingWavFile::~PendingWavFile()
{
    if (fileThread.joinable())
    {
        {
            const std::lock_guard<std::mutex> lock (handover);
            // Set under the mutex so the thread cannot miss it between testing its condition and
            // going to sleep. A block already handed over is still written; frames left in
            // `pending` are dropped.
            stopping = true;
        }
        changed.notify_all();
        fileThread.join();
    }

    writer.reset(); // close before the temporary file is deleted
    temporary.deleteTemporaryFile();
    InterruptCleanup::forget (temporary.getFile());
}

bool PendingWavFile::write (const juce::AudioBuffer<float>& buffer, int firstChannel, int start, int numSamples)
{
    // The writer is null after a failed open and after commit(). `writeFailed` is never cleared,
    // so one failed block ends the file.
    if (writer == nullptr || writeFailed)
        return false;

    while (numSamples > 0)
    {
        // Fills at most up to the end of `pending`: with 65000 frames collected and 1000 arriving,
        // 536 are copied, the full block is handed over, and the loop copies the other 464.
        const int n = juce::jmin (numSamples, framesPerWrite - pendingFrames);
        for (int c = 0; c < 2; ++c)
            pending.copyFrom (c, pendingFrames, buffer, firstChannel + c, start, n);

        pendingFrames += n;
        start += n;
        numSamples -= n;

        if (pendingFrames == framesPerWrite && ! handOverPending())
            return false;
    }

    return true;
}

namespace
{
    // What juce::AudioFormatWriter::writeFromFloatArrays does to each sample (full scale is the
    // largest int, rounded half to even), in a loop the compiler vectorises.
    void floatsToInts (int* dest, const float* src, int numSamples) noexcept
    {
        constexpr double fullScale = std::numeric_limits<int>::max();
        constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to a whole number
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = (double) src[i];
            const double clipped = x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x);
            // Doubles near the shift are spaced 1 apart, so the addition drops the fraction and
            // the subtraction restores the size: 0.5 gives 1073741823.5, then 1073741824. Compiler
            // options that let floating-point sums be reordered would cancel the two steps.
            const double rounded = (fullScale * clipped + roundingShift) - roundingShift;
            // Scaling -1.0 gives only -2147483647, so the lowest int is chosen explicitly.
            dest[i] = clipped <= -1.0 ? std::numeric_limits<int>::min() : (int) rounded;
        }
    }
}

bool PendingWavFile::handOverPending()
{
    // Waiting first makes a failure of the previous block visible to the test below. Only this
    // side raises `framesToWrite`, so `writing` stays free until the swap.
    waitUntilWritten();
    if (writeFailed)
        return false;

    if (pendingFrames > 0)
    {
        {
            const std::lock_guard<std::mutex> lock (handover);
            std::swap (pending, writing);
            framesToWrite = std::exchange (pendingFrames, 0);
        }
        changed.notify_all();
    }

    return true;
}

void PendingWavFile::waitUntilWritten()
{
    std::unique_lock<std::mutex> lock (handover);
    changed.wait (lock, [this] { return framesToWrite == 0; });
}

void PendingWavFile::writeOnFileThread()
{
    std::unique_lock<std::mutex> lock (handover);

    for (;;)
    {
        // One condition variable serves both directions, so each side tests its own condition
        // after waking.
        changed.wait (lock, [this] { return framesToWrite > 0 || stopping; });
        if (framesToWrite == 0)
            return;

        // `writing` and the writer are this thread's alone until framesToWrite is 0 again.
        lock.unlock();
        // Runs unlocked so that the caller can go on filling `pending` during the disk write.
        const bool written = writeFrames (writing, framesToWrite);
        lock.lock();

        // Stored before `framesToWrite` drops to 0, so a caller released by that change sees the
        // failure.
        if (! written)
            writeFailed = true;
        framesToWrite = 0;
        changed.notify_all();
    }
}

bool PendingWavFile::writeFrames (const juce::AudioBuffer<float>& frames, int numFrames)
{
    if (writer->isFloatingPoint())
    {
        const float* channels[] = { frames.getReadPointer (0), frames.getReadPointer (1), nullptr };
        // The writer's interface takes int pointers even for float files, where it reads the same
        // bits as floats; the null entry ends the channel list.
        return writer->write (reinterpret_cast<const int**> (channels), numFrames);
    }

    int* left = integers.data();
    int* right = left + framesPerWrite;
    floatsToInts (left, frames.getReadPointer (0), numFrames);
    floatsToInts (right, frames.getReadPointer (1), numFrames);

    const int* channels[] = { left, right, nullptr };
    return writer->write (channels, numFrames);
}

juce::Result PendingWavFile::commit()
{
    const bool handedOver = writer != nullptr && handOverPending();
    // handOverPending() waits only for the block before the last one, so the last one needs a wait
    // of its own, and `writeFailed` is tested again after it.
    if (writer != nullptr)
        waitUntilWritten();

    if (! handedOver || writeFailed)
        return juce::Result::fail ("could not write " + target.getFullPathName());

    // Flushing writes the final header; a full disk shows up in the stream's status.
    const bool flushed = writer->flush() && output->getStatus().wasOk();
    // Closes the file before it is moved. This also deletes the stream behind `output`, so its
    // status has to be read first.
    writer.reset();

    if (! flushed)
        return juce::Result::fail ("could not write " + target.getFullPathName() + " (disk full?)");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("could not move the finished file to " + target.getFullPathName());

    return juce::Result::ok();
}
