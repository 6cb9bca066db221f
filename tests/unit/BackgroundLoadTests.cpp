/*
 * Checks that kits and single pads load away from the message thread, that loads can be called
 * off, and that decoding gives the same result however it is spread out. The thread running a test
 * is also the one that must deliver the results, so the first two tests start a load and then pump
 * JUCE's queue through dispatchUntil until the callback has set a local variable. The other three
 * call applyKit, KitLoadQueue or KitSampleDecoder directly and need no pump. layeredKit writes
 * real files into the test's TempFolder, which must therefore outlive the load.
 */
#include "engine/KitLoadQueue.h"
#include "engine/KovaltoProcessor.h"
#include "support/KitSnapshot.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

// JUCE's Linux message loop step (no modal loops in this build, so no runDispatchLoopUntil).
namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    juce::File writeTone (const juce::File& file, float value = 0.5f, int frames = 2000)
    {
        // layeredKit asks for files such as p0/l0.wav, whose folder does not exist yet.
        file.getParentDirectory().createDirectory();
        return fixtures::writeWav (file, fixtures::constant (2, frames, value));
    }

    // Runs the message loop until `done` holds (or a generous time has passed).
    bool dispatchUntil (const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        // Sleeps only when the queue is empty, so waiting messages are handled without delay and
        // an idle wait does not spin.
        while (! done() && std::chrono::steady_clock::now() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Asks once more, so a condition met just as the time ran out still counts.
        return done();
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
            for (int l = 0; l < 3; ++l)
            {
                const auto file = writeTone (folder.file ("p" + juce::String (p) + "/l" + juce::String (l) + ".wav"),
                                             0.1f + 0.2f * (float) l);
                // Layer l = 1 spans 1/3 to 2/3 and holds one file of constant value 0.3, with -1.0
                // as the number after it. Neighbouring layers share their boundary exactly, and no
                // two layers of a pad are alike, so a mix-up would show.
                pad.sample.layers.push_back ({ (float) l / 3.0f, (float) (l + 1) / 3.0f, { { file, -1.0f * (float) l, 0.0f } } });
            }
            kit.pads.push_back (pad);
        }
        return kit;
    }
}

TEST (BackgroundLoad, AKitLoadsOffTheMessageThreadAndReportsBackOnIt)
{
    fixtures::TempFolder folder;
    const auto kit = layeredKit (folder, 16);

    KovaltoProcessor processor;
    std::atomic<int> notified { 0 };
    processor.onKitChanged = [&] { ++notified; };

    // A plain bool is enough because the callback is expected on this same thread, from inside
    // dispatchUntil.
    bool called = false;
    KovaltoProcessor::KitApplyResult result;
    processor.loadKitInBackground (kit, [&] (KovaltoProcessor::KitApplyResult r) {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        called = true;
        result = r;
    });

    ASSERT_TRUE (dispatchUntil ([&] { return called; }));
    EXPECT_FALSE (result.cancelled);
    EXPECT_EQ (result.padsLoaded, 16);
    EXPECT_EQ (notified.load(), 1);
    EXPECT_FALSE (processor.isLoadingInBackground());
    EXPECT_EQ (processor.getBackgroundLoadProgress(), 1.0f);
    EXPECT_EQ (processor.getNumPads(), 16);

    auto described = processor.describeKit();
    // Only the kit's 16 pads are compared. The master settings are copied over below because
    // layeredKit sets none, so they must not decide the result.
    described.pads.resize (16);
    auto expected = kit;
    described.master = expected.master;
    EXPECT_TRUE (described == expected);
}

TEST (BackgroundLoad, OnePadsSampleOrFolderLoadsInTheBackground)
{
    fixtures::TempFolder folder;
    const auto single = writeTone (folder.file ("one.wav"));
    const auto layers = folder.file ("layers");
    writeTone (layers.getChildFile ("Tom_MP.wav"));
    writeTone (layers.getChildFile ("Tom_F.wav"));

    struct Case
    {
        int padIndex;
        juce::File file;
        bool loads;
        juce::String samples;
    };
    // The folder case expects one layer per file, ordered by level: MP from 0.35 to 0.55, then F
    // from 0.55 to 0.80. The last two cases must still call back, with false.
    const Case cases[] = {
        { 3, single, true, "[0..1: one.wav/2000]" },
        { 3, layers, true, "[0.349999994..0.550000012: Tom_MP.wav/2000][0.550000012..0.800000012: Tom_F.wav/2000]" },
        { 3, folder.file ("missing.wav"), false, "" },
        { 12, single, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName() + " on pad " + juce::String (c.padIndex));
        // A new processor for each case, so samples from an earlier case cannot show up on pad 3
        // when the missing file is tried.
        KovaltoProcessor processor;
        // Empty means no answer yet, which keeps a reported failure apart from a callback that
        // never came.
        std::optional<bool> loaded;
        processor.loadSampleIntoPadInBackground (c.padIndex, c.file, [&] (bool ok) { loaded = ok; });

        ASSERT_TRUE (dispatchUntil ([&] { return loaded.has_value(); }));
        EXPECT_EQ (*loaded, c.loads);
        // An index past the last pad has nothing to describe, so only the callback's answer is
        // checked for it.
        if (c.padIndex < processor.getNumPads())
            EXPECT_EQ (fixtures::describePad (processor.pads[(size_t) c.padIndex]).fromFirstOccurrenceOf ("samples=", false, false),
                       c.samples);
    }
}

TEST (BackgroundLoad, ACalledOffLoadChangesNothing)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    const auto before = fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects);

    LoadProgress progress;
    // Set before the call, so applyKit finds the load already called off when it begins.
    progress.cancelled = true;
    const auto result = processor.applyKit (layeredKit (folder, 4), KovaltoProcessor::FailedSamples::keepTheirPaths, &progress);

    EXPECT_TRUE (result.cancelled);
    EXPECT_EQ (fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects), before);
}

TEST (BackgroundLoad, ANewerKitLoadOrAHostRestoreCallsOffTheRunningOne)
{
    KitLoadQueue loader;
    // Holds the first job inside the queue until every later call has been made, so the outcome
    // does not depend on timing.
    std::promise<void> started, release;
    auto releaseFuture = release.get_future().share();
    std::atomic<bool> firstSawCancel { false }, secondRan { false }, queuedSawCancel { false };

    loader.start ([&] (LoadProgress& progress) {
        started.set_value();
        releaseFuture.wait();
        // Read only after the release, so it shows what the later calls did to a job already
        // running.
        firstSawCancel = progress.cancelled.load();
    }, true);
    // Without this wait the first job might still be queued, not running, when the next calls
    // arrive.
    started.get_future().wait();

    // This job is called off while it waits, yet it must still run and see its flag set:
    // queuedSawCancel could not become true otherwise.
    loader.start ([&] (LoadProgress& progress) { queuedSawCancel = progress.cancelled.load(); }, false);
    EXPECT_TRUE (loader.isBusy());
    loader.callOffAll(); // as a host's restore does
    // Started after callOffAll, so it must run with its flag clear: calling off reaches the jobs
    // already there, not later ones.
    loader.start ([&] (LoadProgress& progress) { secondRan = ! progress.cancelled.load(); }, true);
    release.set_value();

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (loader.isBusy() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    EXPECT_TRUE (firstSawCancel.load());
    EXPECT_TRUE (queuedSawCancel.load());
    EXPECT_TRUE (secondRan.load());
}

TEST (BackgroundLoad, ParallelAndSingleThreadedDecodingGiveTheSameSamples)
{
    fixtures::TempFolder folder;
    const auto kit = layeredKit (folder, 6);
    // Indices 0 to 5 are the kit's pads, 6 a folder, 7 an empty source and 8 a missing file; the
    // checks at the end rely on this order.
    std::vector<KitSampleSource> sources;
    for (const auto& pad : kit.pads)
        sources.push_back (pad.sample);
    sources.push_back ({ folder.file ("p0") }); // a folder
    sources.push_back ({});                     // no sample
    sources.push_back ({ folder.file ("gone.wav") });

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    LoadProgress progress;
    const auto parallel = KitSampleDecoder::decode (sources, formats, &progress, 8);
    const auto single = KitSampleDecoder::decode (sources, formats, nullptr, 1);

    ASSERT_EQ (parallel.size(), sources.size());
    ASSERT_EQ (single.size(), sources.size());
    EXPECT_EQ (progress.fraction.load(), 1.0f);

    for (size_t i = 0; i < sources.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        // Both must agree on which sources give no set before either is dereferenced.
        ASSERT_EQ (parallel[i].set == nullptr, single[i].set == nullptr);
        EXPECT_EQ (parallel[i].someMissing, single[i].someMissing);
        if (single[i].set == nullptr)
            continue;
        ASSERT_EQ (parallel[i].set->layers.size(), single[i].set->layers.size());
        for (int l = 0; l < single[i].set->layers.size(); ++l)
        {
            const auto& a = *parallel[i].set->layers[l]->samples[0];
            const auto& b = *single[i].set->layers[l]->samples[0];
            EXPECT_EQ (a.file, b.file);
            EXPECT_EQ (a.gain, b.gain);
            // Each file holds one constant value, so a single frame tells whether the right file
            // was decoded into the right place.
            EXPECT_EQ (a.buffer.getSample (1, 100), b.buffer.getSample (1, 100));
        }
    }

    EXPECT_EQ (single[6].set->layers.size(), 1) << "the folder's files have no level words";
    // An empty source asks for nothing, so nothing counts as missing; a path to a file that is not
    // there does.
    EXPECT_FALSE (single[7].someMissing);
    EXPECT_TRUE (single[8].someMissing);
}
