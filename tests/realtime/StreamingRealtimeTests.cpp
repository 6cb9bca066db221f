#include "AllocationCounter.h"
#include "RealtimeHarness.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
    constexpr int maxBlock = 512;

    // Long samples, which stream: stereo and mono, at the host's rate and at others, WAV and FLAC.
    struct LongSampleFiles
    {
        fixtures::TempFolder folder;
        juce::Array<juce::File> files;

        LongSampleFiles()
        {
            juce::FlacAudioFormat flac;
            for (int i = 0; i < 6; ++i)
            {
                const double rate = i % 3 == 0 ? 48000.0 : (i % 3 == 1 ? 44100.0 : 96000.0);
                const auto sound = fixtures::makeBuffer (1 + i % 2, (int) (rate * 3.0), [i, rate] (int f) {
                    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (100.0 + 40.0 * i) * f / rate);
                });
                const auto name = "long" + juce::String (i);
                files.add (i % 2 == 0 ? fixtures::writeWav (folder.file (name + ".wav"), sound, rate, 24)
                                      : fixtures::writeAudio (flac, folder.file (name + ".flac"), sound, rate, 24));
            }
        }
    };

    void setUpStreamingKit (KovaltoProcessor& processor, const LongSampleFiles& longFiles, double rate)
    {
        processor.setNumPads (16);
        processor.streamSamples = true;
        processor.prepareToPlay (rate, maxBlock);
        for (int i = 0; i < 16; ++i)
        {
            processor.loadSampleIntoPad (i, longFiles.files[i % longFiles.files.size()]);
            processor.pads[(size_t) i].midiNote = 40 + i;
            processor.pads[(size_t) i].pitch = i % 4 == 0 ? 3.0f : 0.0f;
        }
    }

    // Hits on every pad every few blocks, so streams start, run and end all the time.
    void fillHits (juce::MidiBuffer& midi, int block, int blockSize)
    {
        midi.clear();
        if (block % 3 == 0)
            for (int i = 0; i < 16; i += 1 + block % 4)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i, (juce::uint8) (40 + (i * 5) % 80)), (i * 7) % blockSize);
    }

    int streamedPads (const KovaltoProcessor& processor)
    {
        int streamed = 0;
        for (int i = 0; i < 16; ++i)
            if (const auto set = processor.pads[(size_t) i].getSampleSet(); set != nullptr && set->firstSample() != nullptr)
                streamed += set->firstSample()->isStreamed() ? 1 : 0;
        return streamed;
    }

    // Loads long samples into the pads from its own thread, every `pause`, until destroyed.
    class LongSampleLoader
    {
    public:
        LongSampleLoader (KovaltoProcessor& processor, const LongSampleFiles& longFiles, int step, std::chrono::milliseconds pause)
            : repeat ([&processor, &longFiles, step, pause] (int n) {
                  processor.loadSampleIntoPad ((n * step) % 16, longFiles.files[(size_t) n % longFiles.files.size()]);
                  std::this_thread::sleep_for (pause);
              })
        {
        }

    private:
        realtime::BackgroundRepeat repeat;
    };
}

// Streaming voices start, read their rings (the pitched pads' hits first the pitched copy of the
// held part), fall behind now and then and end, while loads replace the samples they stream:
// nothing allocated or freed on the audio thread, at each rate.
TEST (StreamingAudioThread, AllocatesNothingWhileHitsStreamAndLoadsReplaceThem)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";

    LongSampleFiles longFiles;
    KovaltoProcessor processor;
    setUpStreamingKit (processor, longFiles, 48000.0);
    ASSERT_EQ (streamedPads (processor), 16);

    const LongSampleLoader loader (processor, longFiles, 5, std::chrono::milliseconds (5));

    juce::AudioBuffer<float> buffer (14, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    int hitsOnHeldPartCopies = 0;
    for (const double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        processor.releaseResources();
        processor.prepareToPlay (rate, maxBlock);

        for (int block = 0; block < 400; ++block)
        {
            fillHits (midi, block, maxBlock);
            const auto calls = countHeapCalls ([&] { processor.processBlock (buffer, midi); });
            ASSERT_EQ (calls.allocations, 0) << "block " << block;
            ASSERT_EQ (calls.frees, 0) << "block " << block;
            ASSERT_TRUE (realtime::allFinite (buffer));
            for (int i = 0; i < 16; ++i)
            {
                const auto& voice = processor.pads[(size_t) i].newestVoice();
                hitsOnHeldPartCopies += voice.isActive() && voice.copyPlayed() != nullptr && voice.sample->isStreamed() ? 1 : 0;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }
    EXPECT_GT (hitsOnHeldPartCopies, 0);
}

// The hand-over between the audio thread and the disk reader under loads and rate changes; run
// under ThreadSanitizer as well as plainly.
TEST (StreamingAudioThread, StreamsSurviveLoadsAndRateChangesWhileTheAudioThreadRenders)
{
    LongSampleFiles longFiles;
    KovaltoProcessor processor;
    setUpStreamingKit (processor, longFiles, 48000.0);
    ASSERT_EQ (streamedPads (processor), 16);

    const LongSampleLoader loader (processor, longFiles, 3, std::chrono::milliseconds (2));

    juce::AudioBuffer<float> buffer (14, maxBlock);
    juce::MidiBuffer midi;
    int blocks = 0;
    for (const double rate : { 48000.0, 96000.0, 44100.0 })
    {
        // A host changes its rate with audio stopped, while hits were streaming.
        processor.releaseResources();
        processor.prepareToPlay (rate, maxBlock);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (700);
        while (std::chrono::steady_clock::now() < end)
        {
            const int size = 1 + (blocks * 37) % maxBlock;
            buffer.setSize (14, size, false, false, true);
            fillHits (midi, blocks, size);
            processor.processBlock (buffer, midi);
            ASSERT_TRUE (realtime::allFinite (buffer)) << "block " << blocks;
            ++blocks;
        }
        EXPECT_GT (streamedPads (processor), 0) << rate;
    }

    EXPECT_GT (blocks, 100);
}
