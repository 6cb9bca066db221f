// A bundle copied on its own onto a machine, into an empty folder and with an empty home, plays
// the factory kit on a new instance's first note, on every default pad.

#include "host/BundleFormats.h"
#include "host/HostedPlugin.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // The default pads' notes, Kick to Rimshot.
    constexpr int defaultNotes[] = { 36, 38, 42, 46, 45, 48, 50, 49, 51, 39, 56, 37 };

    class CopiedBundle : public ::testing::TestWithParam<host::BundleFormat>
    {
    protected:
        void SetUp() override
        {
            if (! GetParam().built)
                GTEST_SKIP() << "this build makes no " << GetParam().name << " bundle";

            isVst3 = juce::String (GetParam().name) == "VST3";
            built = isVst3 ? host::builtVst3Bundle() : host::builtLv2Bundle();
            ASSERT_TRUE (built.isDirectory()) << built.getFullPathName();
            ASSERT_TRUE (home().createDirectory());
            ::setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
        }

        juce::File home() const { return folder.file ("home"); }

        // The built bundle copied into `place` under the temporary folder, and made the one the
        // host loads.
        juce::File copyBundleTo (const juce::String& place)
        {
            const auto copy = folder.file (place).getChildFile (built.getFileName());
            EXPECT_TRUE (built.copyDirectoryTo (copy));
            ::setenv (isVst3 ? "KOVALTO_VST3_BUNDLE" : "KOVALTO_LV2_BUNDLE", copy.getFullPathName().toRawUTF8(), 1);
            return copy;
        }

        std::unique_ptr<host::HostedPlugin> load()
        {
            juce::String error;
            auto hosted = GetParam().load (error, 44100.0, 512);
            EXPECT_NE (hosted, nullptr) << error;
            if (hosted != nullptr)
                EXPECT_TRUE (hosted->enableAllBusesAndPrepare());
            return hosted;
        }

        // The loudest sample of the main pair after a note, starting from silence.
        static float peakAfterNote (host::HostedPlugin& hosted, int note)
        {
            hosted.plugin().reset(); // the previous note's ring cannot pass for this one's
            host::renderBlocks (hosted.plugin(), 512, 1);

            const auto rendered = host::renderBlocks (hosted.plugin(), 512, 8,
                                                      { { 10, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) } });
            return host::peak (rendered.audio, 0, 2);
        }

        fixtures::TempFolder folder;
        bool isVst3 = true;
        juce::File built;
    };
}

TEST_P (CopiedBundle, ANewInstancePlaysTheFactoryKitOnEveryDefaultNote)
{
    copyBundleTo ("elsewhere");
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);

    for (const int note : defaultNotes)
        EXPECT_GT (peakAfterNote (*hosted, note), 0.01f) << "note " << note;
}

// A project saved with the factory kit still plays it after its bundle was moved or replaced.
TEST_P (CopiedBundle, AProjectWithTheFactoryKitPlaysItFromTheBundleThatOpensIt)
{
    const auto first = copyBundleTo ("first");
    juce::MemoryBlock state;
    {
        auto hosted = load();
        ASSERT_NE (hosted, nullptr);
        hosted->plugin().getStateInformation (state);
    }
    ASSERT_TRUE (first.deleteRecursively());

    copyBundleTo ("second");
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    hosted->plugin().setStateInformation (state.getData(), (int) state.getSize());

    for (const int note : defaultNotes)
        EXPECT_GT (peakAfterNote (*hosted, note), 0.01f) << "note " << note;
}

INSTANTIATE_TEST_SUITE_P (Bundles, CopiedBundle, ::testing::ValuesIn (host::bundleFormats), host::bundleFormatName);
