#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// A stereo WAV file written to a temporary file beside its target and moved into place only by
// commit(), so a failed or abandoned render never leaves half a file or destroys an older one.
// Frames are converted and written on a thread of the file's own while the caller renders the
// next ones: the sample conversion and the disk take about a third of a render's time.
class PendingWavFile
{
public:
    PendingWavFile (const juce::File& target, double sampleRate, int bitDepth);
    ~PendingWavFile(); // without commit(), the temporary file is deleted

    // Whether the temporary file could be created; the error names the target.
    juce::Result getOpenResult() const { return openResult; }

    // Appends frames [start, start + numSamples) of channels `firstChannel` and the next one.
    // They are collected and written in large blocks on the file's thread, so a write error may
    // show at a later call or at commit().
    bool write (const juce::AudioBuffer<float>& buffer, int firstChannel, int start, int numSamples);

    bool hasWriteFailed() const noexcept { return writeFailed; }

    // Finishes the file and replaces the target with it.
    juce::Result commit();

    const juce::File& getTarget() const noexcept { return target; }

private:
    // Frames collected before they go to the writer: one large write instead of one per block.
    static constexpr int framesPerWrite = 1 << 16;

    // Hands the collected frames to the file's thread, once it has written the previous ones.
    bool handOverPending();
    void waitUntilWritten();
    void writeOnFileThread();
    bool writeFrames (const juce::AudioBuffer<float>& frames, int numFrames);

    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* output = nullptr; // owned by the writer
    juce::Result openResult = juce::Result::ok();
    std::atomic<bool> writeFailed { false }; // set by the file thread

    juce::AudioBuffer<float> pending { 2, framesPerWrite };
    int pendingFrames = 0;

    // Owned by the file's thread while `framesToWrite` > 0; guarded by `handover`.
    juce::AudioBuffer<float> writing { 2, framesPerWrite };
    int framesToWrite = 0;
    bool stopping = false;
    std::vector<int> integers;

    std::mutex handover;
    std::condition_variable changed;
    std::thread fileThread;
};
