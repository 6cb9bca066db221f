#include "engine/KovaltoProcessor.h"
#include "support/LoadCases.h"
#include "support/WavFixtures.h"

#include "formats/DrumkitFile.h"
#include "formats/StateChunk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host saving its project while kits load one after another: every state it gets is one of
// the kits whole (names, notes, settings and sample paths of the same kit), never a mix of the
// kit before and the kit after. Run under ThreadSanitizer as well as plainly.
TEST (StateDuringLoad, EveryStateTheHostSavesIsOneKitWhole)
{
    fixtures::TempFolder folder;
    const auto oldKit = fixtures::oldKit (folder.path());
    const auto oldKitFile = folder.file ("old.drumkit");
    ASSERT_TRUE (DrumkitFile::write (oldKit, oldKitFile));
    const auto newKitFile = fixtures::writeLoadCase (folder.path(), fixtures::LoadCase::allSamplesPresent).file;

    const auto base = KovaltoProcessor().describeKit();
    KovaltoProcessor processor;
    processor.prepareToPlay (48000.0, 256); // each load converts its samples too: a long decode
    ASSERT_TRUE (processor.loadKit (oldKitFile));
    std::atomic<bool> loading { true };
    std::atomic<int> loads { 0 };

    std::thread loader ([&] {
        for (int n = 0; n < 40; ++n)
        {
            EXPECT_TRUE (processor.loadKit (n % 2 == 0 ? newKitFile : oldKitFile));
            loads.fetch_add (1);
        }
        loading = false;
    });

    int states = 0, seenOld = 0, seenNew = 0;
    juce::String mixed; // the first state that is not one kit whole
    while ((loading.load() || states == 0) && mixed.isEmpty())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ++states;

        const auto read = StateChunk::read (state.getData(), (int) state.getSize(), base);
        if (! read.succeeded())
        {
            mixed = read.error;
            break;
        }

        const bool isNew = read.kit.pads[0].name.startsWith ("New");
        (isNew ? seenNew : seenOld) += 1;
        const auto expectedFolder = isNew ? newKitFile.getParentDirectory() : folder.file ("old");

        for (int p = 0; p < fixtures::loadCasePads; ++p)
        {
            const auto& pad = read.kit.pads[(size_t) p];
            if (pad.name != (isNew ? "New " : "Old ") + juce::String (p) || pad.midiNote != (isNew ? 60 : 36) + p
                || pad.sample.path.getParentDirectory() != expectedFolder)
                mixed = "pad " + juce::String (p) + ": " + pad.name + ", note " + juce::String (pad.midiNote) + ", "
                      + pad.sample.path.getFullPathName();
        }
    }

    loader.join();
    EXPECT_EQ (mixed, juce::String()) << "a state mixing two kits";
    EXPECT_EQ (loads.load(), 40);
    EXPECT_GT (states, 40) << "the state writer never waits behind a decode";
    EXPECT_GT (seenNew, 0);
}
