// Whatever Kovalto writes as a kit file it opens again as the same kit: the largest kits its
// readers import, saved as .drumkit and reopened.

#include "formats/DrumkitFile.h"
#include "formats/HydrogenKitReader.h"
#include "formats/SfzKitReader.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    // Saves `kit` and reads it back over a kit that has nothing of it but the project's part.
    KitDescription reopened (const KitDescription& kit, const juce::File& file)
    {
        EXPECT_TRUE (DrumkitFile::write (kit, file).wasOk()) << file.getFullPathName();

        KitDescription project;
        project.master = kit.master;
        project.multiOut = kit.multiOut;
        const auto read = DrumkitFile::read (file, project);
        EXPECT_TRUE (read.succeeded()) << read.error;
        return read.kit;
    }

    size_t countSamples (const KitDescription& kit)
    {
        size_t samples = 0;
        for (const auto& pad : kit.pads)
            for (const auto& layer : pad.sample.layers)
                samples += layer.samples.size();
        return samples;
    }
}

TEST (KitRoundTrip, AThreeThousandRegionSfzOnSixtyFourPadsReopensAsItWas)
{
    fixtures::TempFolder folder;
    const auto samples = folder.file ("samples");
    samples.createDirectory();
    for (int i = 0; i < 16; ++i)
        fixtures::writeWav (samples.getChildFile ("hit" + juce::String (i) + ".wav"), fixtures::constant (1, 32, 0.1f * (float) (i + 1) / 16.0f));

    // Every region plays on all 64 keys, so each pad holds 3,000 samples with their own gains,
    // tunings and velocity ranges.
    juce::String sfz;
    for (int i = 0; i < 3000; ++i)
        sfz << "<region> lokey=36 hikey=99 pitch_keycenter=" << (36 + i % 64) << " lovel=" << (1 + i % 100)
            << " hivel=" << (28 + i % 100) << " volume=" << juce::String (-0.37 * (i % 17), 2) << " tune=" << (i % 41 - 20)
            << " seq_length=4 seq_position=" << (1 + i % 4) << " sample=samples/hit" << (i % 16) << ".wav\n";
    const auto sfzFile = folder.file ("big.sfz");
    sfzFile.replaceWithText (sfz);

    const auto read = SfzKitReader::read (sfzFile);
    ASSERT_TRUE (read.succeeded()) << read.error;
    ASSERT_EQ (read.kit.numPads, 64);
    ASSERT_EQ (countSamples (read.kit), 64u * 3000u);

    const auto file = folder.file ("big.drumkit");
    EXPECT_EQ (reopened (read.kit, file), read.kit);
    std::cout << "[ figures  ] a 64-pad kit of 3,000 layers each: " << file.getSize() / 1024 << " KiB as .drumkit" << std::endl;
}

TEST (KitRoundTrip, EveryDebianHydrogenKitReopensAsItWas)
{
    const juce::File kits ("/usr/share/hydrogen/data/drumkits");
    const auto found = kits.findChildFiles (juce::File::findDirectories, false);
    ASSERT_GE (found.size(), 10) << "install Debian's hydrogen-drumkits (scripts/setup.sh)";

    fixtures::TempFolder folder;
    for (const auto& kit : found)
    {
        SCOPED_TRACE (kit.getFileName());
        const auto read = HydrogenKitReader::read (kit.getChildFile ("drumkit.xml"));
        ASSERT_TRUE (read.succeeded()) << read.error;
        EXPECT_EQ (reopened (read.kit, folder.file (kit.getFileName() + ".drumkit")), read.kit);
    }
}
