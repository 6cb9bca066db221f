/*
 * Checks that kit samples decode the same however many threads share the work, and that a file
 * which never answers, or whose reader throws, costs no more than its own pad. The first tests
 * build kits of small constant tones and compare decoded samples with each other or with a direct
 * decode. The later ones register formats that hang or throw and steer the hanging one from the
 * test thread through a shared HangingRead. That object must outlive the format holding a
 * reference to it, so those tests release the read and wait for the format's destruction before
 * they end.
 */
#include "engine/KovaltoProcessor.h"
#include "support/KitSnapshot.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace
{
    juce::File writeTone (const juce::File& file, float value = 0.5f, int frames = 2000)
    {
        // layeredKit writes into subfolders such as p0 that do not exist yet.
        file.getParentDirectory().createDirectory();
        return fixtures::writeWav (file, fixtures::constant (2, frames, value));
    }

    // A kit of many pads, each with several explicit layers, so loading it takes some work.
    KitDescription layeredKit (const fixtures::TempFolder& folder, int numPads)
    {
        KitDescription kit;
        kit.numPads = numPads;
        for (int p = 0; p < numPads; ++p)
        {
            KitPadDescription pad;
            pad.name = "P" + juce::String (p);
            pad.midiNote = 30 + p;
            // For l = 1 the layer covers 1/3 to 2/3 and its file holds 0.1 + 0.2 = 0.3. The levels
            // repeat from pad to pad, so a mixed-up layer shows in the audio, but a mixed-up pad
            // shows only in the file path.
            for (int l = 0; l < 3; ++l)
            {
                const auto file = writeTone (folder.file ("p" + juce::String (p) + "/l" + juce::String (l) + ".wav"),
                                             0.1f + 0.2f * (float) l);
                pad.sample.layers.push_back ({ (float) l / 3.0f, (float) (l + 1) / 3.0f, { { file, -1.0f * (float) l, 0.0f } } });
            }
            kit.pads.push_back (pad);
        }
        return kit;
    }

    // Keeps the pads' order, so entry i of the decoder's results belongs to pad i.
    std::vector<KitSampleSource> sourcesOf (const KitDescription& kit)
    {
        std::vector<KitSampleSource> sources;
        for (const auto& pad : kit.pads)
            sources.push_back (pad.sample);
        return sources;
    }
}

TEST (KitDecoder, ACalledOffKitLoadChangesNothing)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    const auto before = fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects);

    // Cancelled before the call starts, so this covers a load that is called off from the outset,
    // not one stopped halfway.
    LoadProgress progress;
    progress.cancelled = true;
    const auto result = processor.applyKit (layeredKit (folder, 4), KovaltoProcessor::FailedSamples::keepTheirPaths, &progress);

    EXPECT_TRUE (result.cancelled);
    EXPECT_EQ (fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects), before);
}

TEST (KitDecoder, ParallelAndSingleThreadedDecodingGiveTheSameSamples)
{
    fixtures::TempFolder folder;
    const auto kit = layeredKit (folder, 6);
    // Entries 0 to 5 are the pads; the three odd ones added below become 6, 7 and 8, which the
    // last checks address by number.
    auto sources = sourcesOf (kit);
    sources.push_back ({ folder.file ("p0"), {} }); // a folder
    sources.push_back ({});                         // no sample
    sources.push_back ({ folder.file ("gone.wav"), {} });

    auto formats = std::make_shared<juce::AudioFormatManager>();
    formats->registerBasicFormats();
    LoadProgress progress;
    // Eight threads against one. The progress goes to the parallel run alone, so the fraction of 1
    // checked below also shows that missing and empty entries count towards the end.
    const auto parallel = KitSampleDecoder::decode (sources, formats, &progress, 8);
    const auto single = KitSampleDecoder::decode (sources, formats, nullptr, 1);

    ASSERT_EQ (parallel.size(), sources.size());
    ASSERT_EQ (single.size(), sources.size());
    EXPECT_EQ (progress.fraction.load(), 1.0f);

    for (size_t i = 0; i < sources.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        // Both runs must agree on which entries have no set before either pointer is followed.
        ASSERT_EQ (parallel[i].set == nullptr, single[i].set == nullptr);
        EXPECT_EQ (parallel[i].someMissing, single[i].someMissing);
        if (single[i].set == nullptr)
            continue;
        ASSERT_EQ (parallel[i].set->layers.size(), single[i].set->layers.size());
        for (int l = 0; l < single[i].set->layers.size(); ++l)
        {
            // The pads' layers hold one sample each, so the first stands for the layer. As the
            // tones are constant, a single frame is enough to compare the audio.
            const auto& a = *parallel[i].set->layers[l]->samples[0];
            const auto& b = *single[i].set->layers[l]->samples[0];
            EXPECT_EQ (a.file, b.file);
            EXPECT_EQ (a.gain, b.gain);
            EXPECT_EQ (a.buffer.getSample (1, 100), b.buffer.getSample (1, 100));
        }
    }

    EXPECT_EQ (single[6].set->layers.size(), 1) << "the folder's files have no level words";
    // An empty entry asked for nothing and so misses nothing, while a path that leads nowhere
    // does.
    EXPECT_FALSE (single[7].someMissing);
    EXPECT_TRUE (single[8].someMissing);
}

TEST (KitDecoder, BringsEachFileToTheRateOnceAsItDecodesIt)
{
    fixtures::TempFolder folder;
    const auto kit = layeredKit (folder, 3);
    auto sources = sourcesOf (kit);
    sources.push_back (kit.pads[0].sample); // the same files twice: decoded and converted once

    auto formats = std::make_shared<juce::AudioFormatManager>();
    formats->registerBasicFormats();
    const auto results = KitSampleDecoder::decode (sources, formats, nullptr, 4, 48000.0);
    ASSERT_EQ (results.size(), sources.size());

    // Runs over the pads only; the repeated entry at index 3 is checked at the end.
    for (size_t i = 0; i < kit.pads.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        ASSERT_NE (results[i].set, nullptr);
        for (int l = 0; l < results[i].set->layers.size(); ++l)
        {
            const auto& description = sources[i].layers[(size_t) l].samples[0];
            const auto& sample = *results[i].set->layers[l]->samples[0];
            // The expected values come from a separate decode and conversion of the same file. Its
            // 2000 frames at 44100 become about 2177 at 48000, so frame 1000 exists in both
            // buffers.
            const auto decoded = LoadedSample::decode (description.path, *formats);
            EXPECT_EQ (sample.sampleRate, 48000.0);
            EXPECT_EQ (sample.gain, juce::Decibels::decibelsToGain (description.gainDb));
            EXPECT_EQ (sample.file, description.path);
            EXPECT_EQ (sample.convertedFrom, decoded->decodedFile());
            const auto direct = SampleRateConverter::convert (decoded->buffer, 44100.0, 48000.0);
            ASSERT_EQ (sample.getNumFrames(), direct.getNumSamples());
            EXPECT_EQ (sample.buffer.getSample (1, 1000), direct.getSample (1, 1000));
        }
    }

    // Compares the pointers, not the audio: the repeated entry must share the very sample object
    // of entry 0.
    EXPECT_EQ (results.back().set->layers[2]->samples[0], results[0].set->layers[2]->samples[0]);
}

namespace
{
    // Readers for files named .hang, which never answer until the test lets them, and .boom,
    // which throw: a file on a dead mount, and a reader that fails in a way no one expected.
    // A hanging read also tells whether its format object (owned by the format manager) was
    // destroyed while the read was still inside it.
    struct HangingRead
    {
        // Guards the flags, which the test and the reading thread share. Going inside, being
        // released and losing the format are each announced through changed; leaving the read is
        // not, as no test waits for that.
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false, inside = false, formatGone = false, goneWhileInside = false;
        bool hangs = true; // else the file reads as the WAV file it is

        // released is never reset, so reads that start after this call return at once as well.
        void release()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = true;
            changed.notify_all();
        }

        // Returns the predicate's last value, false after 20 seconds, so a broken test fails
        // instead of hanging. The predicate runs with the mutex held: it may read the flags but
        // must not lock.
        template <typename Predicate>
        bool waitFor (Predicate predicate)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, std::chrono::seconds (20), predicate);
        }
    };

    class HangingFormat : public juce::AudioFormat
    {
    public:
        explicit HangingFormat (HangingRead& r) : juce::AudioFormat ("Hanging", ".hang"), read (r) {}

        ~HangingFormat() override
        {
            // Both flags change under one lock, so a test that sees formatGone also finds
            // goneWhileInside settled. Notifying before the unlock keeps the waiting test from
            // destroying the HangingRead during the call.
            const std::lock_guard<std::mutex> lock (read.mutex);
            read.formatGone = true;
            read.goneWhileInside = read.inside;
            read.changed.notify_all();
        }

        juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
        juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
        bool canDoStereo() override { return true; }
        bool canDoMono() override { return true; }

        juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
        {
            {
                std::unique_lock<std::mutex> lock (read.mutex);
                // The file is then an ordinary WAV under another name, and the stream goes on with
                // the caller's ownership flag unchanged.
                if (! read.hangs)
                    return juce::WavAudioFormat().createReaderFor (stream, deleteStreamIfOpeningFails);
                read.inside = true;
                read.changed.notify_all();
                // Has no time limit; only release() ends it. The wait gives up the mutex
                // meanwhile, so the destructor can run and record that a read was still inside.
                read.changed.wait (lock, [this] { return read.released; });
                read.inside = false;
            }
            // A released read still fails, so an answer that comes late never delivers audio.
            if (deleteStreamIfOpeningFails)
                delete stream;
            return nullptr;
        }

        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override
        {
            return nullptr;
        }

    private:
        HangingRead& read;
    };

    class ThrowingFormat : public juce::AudioFormat
    {
    public:
        ThrowingFormat() : juce::AudioFormat ("Throwing", ".boom") {}

        juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
        juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
        bool canDoStereo() override { return true; }
        bool canDoMono() override { return true; }

        juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
        {
            // The stream goes first, because nothing after the throw could delete it for a caller
            // that handed it over.
            if (deleteStreamIfOpeningFails)
                delete stream;
            throw std::runtime_error ("a reader that fails unexpectedly");
        }

        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override
        {
            return nullptr;
        }
    };
}

TEST (KitDecoder, ARestoreLeavesOutAFileThatNeverAnswersAndOneWhoseReaderThrowsAndRestoresTheRest)
{
    fixtures::TempFolder folder;
    const auto good = writeTone (folder.file ("good.wav"));
    const auto hanging = folder.file ("dead-mount.hang");
    const auto throwing = folder.file ("odd.boom");
    // Both files exist with some content, so the failures come from the readers and not from a
    // path that leads nowhere.
    hanging.replaceWithText ("never read to the end");
    throwing.replaceWithText ("throws");

    // Declared outside the block so that it outlives the processor and its formats.
    HangingRead read;

    {
        KovaltoProcessor processor;
        processor.formatManager.registerFormat (new HangingFormat (read), false);
        processor.formatManager.registerFormat (new ThrowingFormat(), false);
        // Patience for the one silent file; the limit of 10 seconds below leaves room for the rest
        // of the load.
        processor.unansweredFileSeconds = 3.0;

        KitDescription kit = processor.describeKit();
        kit.pads[0].sample = { good, {} };
        kit.pads[1].sample = { hanging, {} };
        kit.pads[2].sample = { throwing, {} };

        const auto started = std::chrono::steady_clock::now();
        const auto result = processor.applyKit (kit, KovaltoProcessor::FailedSamples::keepTheirPaths);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

        EXPECT_TRUE (result.applied());
        EXPECT_LT (seconds, 10.0);
        EXPECT_TRUE (processor.pads[0].hasSample());
        // Both failed pads stay empty and marked missing but keep their path, as keepTheirPaths
        // asks.
        for (const size_t pad : { (size_t) 1, (size_t) 2 })
        {
            EXPECT_FALSE (processor.pads[pad].hasSample()) << pad;
            EXPECT_TRUE (processor.pads[pad].sampleMissing.load()) << pad;
            EXPECT_EQ (processor.pads[pad].getSamplePath(), kit.pads[pad].sample.path) << pad;
        }
        const auto warnings = result.warnings.joinIntoString ("\n");
        EXPECT_TRUE (warnings.contains (hanging.getFullPathName() + ": did not answer")) << warnings;
        EXPECT_TRUE (warnings.contains (throwing.getFullPathName())) << warnings;
        ASSERT_EQ (result.leftOut.size(), 1) << "the one a missing mark does not explain: " << result.leftOut.joinIntoString ("\n");
        EXPECT_TRUE (result.leftOut[0].startsWith (hanging.getFullPathName())) << result.leftOut[0];

        // The threads go on working for the next load while the hung read waits.
        kit.pads[1].sample = { good, {} };
        // One and not two: pad 0 has held good.wav since the first load, and pad 2 still throws.
        EXPECT_EQ (processor.applyKit (kit, KovaltoProcessor::FailedSamples::keepTheirPaths).padsLoaded, 1);
        EXPECT_TRUE (processor.pads[1].hasSample());
        read.release();
    }
    // The release lets the stuck thread finish and drop the format; read must stay in scope until
    // then.
    EXPECT_TRUE (read.waitFor ([&] { return read.formatGone; }));
}

// A read stuck in the kernel (a dead network mount) is given up on and may return after the
// plug-in has been closed: what it goes on using must still be there, whether another instance
// keeps the decoding threads or this was the last one, and closing must not wait for it.
TEST (KitDecoder, AReadLeftHangingOutlivesTheClosedPlugInSafely)
{
    for (const bool anotherInstanceOpen : { true, false })
    {
        SCOPED_TRACE (anotherInstanceOpen ? "another instance keeps the threads" : "the last instance closes");
        fixtures::TempFolder folder;
        const auto hanging = folder.file ("dead-mount.hang");
        hanging.replaceWithText ("never read to the end");
        HangingRead read;

        // A SharedResourcePointer keeps the one shared DecodingThreads object alive while any
        // pointer to it exists, so holding one here plays the part of a second open plug-in.
        std::optional<juce::SharedResourcePointer<DecodingThreads>> otherInstancesThreads;
        if (anotherInstanceOpen)
            otherInstancesThreads.emplace();

        auto processor = std::make_unique<KovaltoProcessor> (KovaltoProcessor::StartingKit::emptyPads);
        processor->formatManager.registerFormat (new HangingFormat (read), false);
        processor->unansweredFileSeconds = 0.3;

        KitDescription kit = processor->describeKit();
        kit.pads[0].sample = { hanging, {} };
        const auto result = processor->applyKit (kit, KovaltoProcessor::FailedSamples::keepTheirPaths);
        ASSERT_EQ (result.leftOut.size(), 1) << result.warnings.joinIntoString ("\n");
        // Makes sure the read is really stuck inside the format before the processor closes;
        // otherwise the close would prove nothing.
        ASSERT_TRUE (read.waitFor ([&] { return read.inside; }));

        const auto closing = std::chrono::steady_clock::now();
        processor.reset();
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - closing).count(), 2.0)
            << "closing waited for the hanging read";

        // Released only after the processor is gone, so the read returns into whatever the closed
        // plug-in left alive.
        read.release();
        EXPECT_TRUE (read.waitFor ([&] { return read.formatGone; })) << "the read never let go of the format";
        EXPECT_FALSE (read.goneWhileInside) << "the format was destroyed under the read still using it";
    }
}

// A rate change reads each converted sample's file again; one that stopped answering since the
// load must not hold the host's prepareToPlay for ever: it is given up on and converted from the
// audio held.
TEST (KitDecoder, ARateChangeGivesUpOnAFileThatStoppedAnsweringAndConvertsTheAudioHeld)
{
    fixtures::TempFolder folder;
    const auto file = fixtures::writeWav (folder.file ("on-a-mount.hang"), fixtures::constant (2, 4410, 0.5f), 44100.0, 24);
    HangingRead read;
    // No lock is needed yet, as no other thread has seen this object.
    read.hangs = false;

    auto processor = std::make_unique<KovaltoProcessor> (KovaltoProcessor::StartingKit::emptyPads);
    processor->formatManager.registerFormat (new HangingFormat (read), false);
    processor->unansweredFileSeconds = 0.3;
    // Set before the load, so the 4410 frames at 44100 are converted to 48000 as they load and the
    // pad holds a converted sample.
    processor->prepareToPlay (48000.0, 512);

    KitDescription kit = processor->describeKit();
    kit.pads[0].sample = { file, {} };
    ASSERT_TRUE (processor->applyKit (kit, KovaltoProcessor::FailedSamples::failTheLoadWhenNoneLoads).applied());
    ASSERT_TRUE (processor->pads[0].hasSample());

    {
        // From here a new read of the file hangs, while the pad already has its audio. The lock is
        // needed because decoding threads read this flag.
        const std::lock_guard<std::mutex> lock (read.mutex);
        read.hangs = true;
    }

    // Runs on its own thread so the test can measure a call that might not return.
    auto preparing = std::async (std::launch::async, [&] { processor->prepareToPlay (96000.0, 512); });
    const bool returned = preparing.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    // Must not end the test early: the future's destructor would wait for a call that may still
    // hang on the unreleased read.
    EXPECT_TRUE (returned) << "prepareToPlay waited for the file";
    read.release();
    preparing.wait();

    const auto set = processor->pads[0].getSampleSet();
    ASSERT_NE (set, nullptr);
    const auto& sample = *set->layers[0]->samples[0];
    EXPECT_EQ (sample.sampleRate, 96000.0);
    // 4410 * 96000 / 44100 is 9600 frames: the length follows from the file's own rate, though the
    // audio came from the held copy. Frame 4000 lies well inside it.
    EXPECT_EQ (sample.getNumFrames(), 4410 * 96000 / 44100);
    EXPECT_NEAR (sample.buffer.getSample (0, 4000), 0.5f, 1.0e-3f);

    processor.reset();
    EXPECT_TRUE (read.waitFor ([&] { return read.formatGone; }));
}
