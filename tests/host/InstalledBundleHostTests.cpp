// Installed under a prefix (by `cmake --install` or the Debian package), the plug-in bundles carry
// no factory kit of their own: a new instance plays the one in <prefix>/share/kovalto. Runs on the
// prefix KOVALTO_INSTALLED_PREFIX names, with an empty home; skipped when it names none.

#include "host/BundleFormats.h"
#include "host/HostedPlugin.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    constexpr int defaultNotes[] = { 36, 38, 42, 46, 45, 48, 50, 49, 51, 39, 56, 37 };

    class InstalledBundle : public ::testing::TestWithParam<host::BundleFormat>
    {
    protected:
        void SetUp() override
        {
            // The skips come before the environment is touched, and a skip in SetUp also keeps the
            // test body from running.
            prefix = juce::SystemStats::getEnvironmentVariable ("KOVALTO_INSTALLED_PREFIX", {});
            if (prefix.isEmpty())
                GTEST_SKIP() << "KOVALTO_INSTALLED_PREFIX names no installed prefix";
            if (! GetParam().built)
                GTEST_SKIP() << "this build makes no " << GetParam().name << " bundle";

            const auto isVst3 = juce::String (GetParam().name) == "VST3";
            // The path goes into the variable that builtVst3Bundle or builtLv2Bundle reads at each
            // call, so it must be set before the test loads anything.
            bundle = juce::File (prefix).getChildFile (isVst3 ? "lib/vst3/Kovalto.vst3" : "lib/lv2/Kovalto.lv2");
            ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
            ::setenv (isVst3 ? "KOVALTO_VST3_BUNDLE" : "KOVALTO_LV2_BUNDLE", bundle.getFullPathName().toRawUTF8(), 1);

            const auto home = folder.file ("home");
            ASSERT_TRUE (home.createDirectory());
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        fixtures::TempFolder folder;
        juce::String prefix;
        juce::File bundle;
    };
}

TEST_P (InstalledBundle, ANewInstancePlaysTheFactoryKitOfTheInstalledPrefix)
{
    // A kit inside the bundle could make the notes sound without the shared one, and the test
    // would prove nothing about the prefix.
    EXPECT_TRUE (bundle.findChildFiles (juce::File::findFilesAndDirectories, true, "FactoryKit*").isEmpty())
        << "the installed bundle carries a factory kit of its own";
    ASSERT_TRUE (juce::File (prefix).getChildFile ("share/kovalto/FactoryKit/FactoryKit.drumkit").existsAsFile());

    juce::String error;
    auto hosted = GetParam().load (error, 44100.0, 512);
    ASSERT_NE (hosted, nullptr) << error;
    ASSERT_TRUE (hosted->enableAllBusesAndPrepare());

    for (const int note : defaultNotes)
    {
        // Resetting and rendering one block without notes keeps the previous note's tail out of
        // this measurement.
        hosted->plugin().reset();
        host::renderBlocks (hosted->plugin(), 512, 1);
        // Eight blocks of 512 are 4096 frames, about 93 ms at 44.1 kHz, with the note at frame 10.
        const auto rendered = host::renderBlocks (hosted->plugin(), 512, 8,
                                                  { { 10, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) } });
        // A silent pad does not end the loop, so one run names each note that fails.
        EXPECT_GT (host::peak (rendered.audio, 0, 2), 0.01f) << "note " << note;
    }
}

// Formats that were not built are listed too and show up as skipped.
INSTANTIATE_TEST_SUITE_P (Bundles, InstalledBundle, ::testing::ValuesIn (host::bundleFormats), host::bundleFormatName);
