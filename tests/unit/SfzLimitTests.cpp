#include "formats/SfzKitReader.h"
#include "formats/SfzTokenizer.h"
#include "support/SfzMemoryFiles.h"

#include <gtest/gtest.h>

// SFZ text that is small on disk but grows without end when read: definitions doubling each
// line, regions by the million, includes fanning out. Each is refused at the file and line where
// it passes the limit, before it takes the memory.
namespace
{
    const juce::File kitFolder ("/kits/sfz");

    // Built as a std::string: appending to a juce::String measures it each time.
    juce::String repeated (const juce::String& line, int times)
    {
        const auto piece = line.toStdString();
        std::string text;
        text.reserve (piece.size() * (size_t) times);
        for (int i = 0; i < times; ++i)
            text += piece;
        return juce::String (text);
    }

    juce::String region (int key) { return "<region> key=" + juce::String (key) + " sample=k.wav\n"; }

    struct LimitCase
    {
        const char* what;
        std::vector<std::pair<juce::String, juce::String>> files; // the first is the kit
        juce::String expected;                                    // the error starts so; empty: the kit loads
    };

    std::vector<LimitCase> limitCases()
    {
        std::vector<LimitCase> cases;

        // 42 lines doubling a ten-character text: 10 * 2^40 characters.
        juce::String defineBomb = "#define $L0 0123456789\n";
        for (int i = 1; i <= 40; ++i)
            defineBomb << "#define $L" << i << " $L" << (i - 1) << "$L" << (i - 1) << "\n";
        defineBomb << "<region> key=36 sample=$L40.wav\n";
        cases.push_back ({ "nested definitions", { { "kit.sfz", defineBomb } }, "kit.sfz:13: the kit's text grows past" });

        // Ten files of 100,000 regions each, every one its own text: no growth, only count.
        LimitCase million { "a million regions", { { "kit.sfz", {} } }, "part1.sfz:1: the kit has more than 100000 regions" };
        const auto part = repeated (region (36), SfzTokenizer::maxRegions);
        for (int i = 0; i < 10; ++i)
        {
            million.files[0].second << "#include \"part" << i << ".sfz\"\n";
            million.files.push_back ({ "part" + juce::String (i) + ".sfz", part + "// part " + juce::String (i) + "\n" });
        }
        cases.push_back (million);

        cases.push_back ({ "as many regions as are read", { { "kit.sfz", part } }, {} });

        // One long line included a hundred times.
        LimitCase longLine { "a long line included again and again", { { "kit.sfz", {} }, { "line.sfz", repeated (" key=36", 200000) } },
                             "line.sfz:1: the kit's text grows past" };
        longLine.files[0].second << "<region> sample=k.wav\n" << repeated ("#include \"line.sfz\"\n", 100);
        cases.push_back (longLine);

        // Empty files including the next four times, twelve deep: 4^12 includes of nothing.
        LimitCase fanOut { "includes fanning out", {}, "level11.sfz:3: the kit includes more than 100000 files" };
        for (int level = 0; level < 12; ++level)
            fanOut.files.push_back ({ "level" + juce::String (level) + ".sfz",
                                      repeated ("#include \"level" + juce::String (level + 1) + ".sfz\"\n", 4) });
        fanOut.files.push_back ({ "level12.sfz", "" });
        fanOut.files[0].second << region (36);
        cases.push_back (fanOut);

        return cases;
    }
}

TEST (SfzLimits, TextThatGrowsPastItsLimitsIsRefusedAtTheFileAndLine)
{
    for (const auto& c : limitCases())
    {
        SCOPED_TRACE (c.what);
        SfzMemoryFiles files;
        for (const auto& [name, text] : c.files)
            files.add (kitFolder.getChildFile (name), text);
        files.addSample (kitFolder.getChildFile ("k.wav"));

        const auto result = SfzKitReader::read (kitFolder.getChildFile (c.files[0].first), files);
        if (c.expected.isEmpty())
        {
            EXPECT_TRUE (result.succeeded()) << result.error;
        }
        else
        {
            EXPECT_FALSE (result.succeeded());
            EXPECT_TRUE (result.error.startsWith (c.expected)) << result.error;
        }
    }
}

TEST (SfzLimits, ARegionAcrossEveryKeyIsOnEachPadOnceWithItsOwnPitch)
{
    SfzMemoryFiles files;
    files.add (kitFolder.getChildFile ("kit.sfz"), "<region> lokey=0 hikey=127 pitch_keycenter=60 pitch_keytrack=10 sample=k.wav\n"
                                                   "<region> key=100 sample=k.wav\n");
    files.addSample (kitFolder.getChildFile ("k.wav"));

    const auto result = SfzKitReader::read (kitFolder.getChildFile ("kit.sfz"), files);
    ASSERT_TRUE (result.succeeded()) << result.error;
    ASSERT_EQ ((int) result.kit.pads.size(), KitDescription::maxPads);
    EXPECT_TRUE (result.warnings.joinIntoString ("\n").contains ("the kit plays 128 keys; Kovalto plays the lowest 64 and leaves 64 out"));

    for (int key = 0; key < KitDescription::maxPads; ++key)
    {
        const auto& pad = result.kit.pads[(size_t) key];
        EXPECT_EQ (pad.midiNote, key);
        EXPECT_NEAR (pad.pitch, (key - 60) * 0.1f, 1.0e-5f);
        ASSERT_EQ (pad.sample.layers.size(), 1u);
        EXPECT_EQ (pad.sample.layers[0].samples.size(), 1u);
    }
}
