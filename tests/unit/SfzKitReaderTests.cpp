/*
 * Checks that SFZ text is turned into the right pads, warnings and errors. The kits live in an
 * in-memory file set, which is passed to SfzKitReader::read together with the path of the top
 * file. Whole kits are compared as one line of text per pad, velocity tracking as plain values,
 * and unreadable kits by how their error begins. Key names are tested directly through parseKey.
 */
#include "formats/SfzKitReader.h"
#include "support/KitDescriptionText.h"
#include "support/SfzMemoryFiles.h"

#include <gtest/gtest.h>

namespace
{
    // The base for every relative name in the cases. Descriptions print sample paths relative to
    // it, which is why "/abs/zap.wav" is expected as "../../abs/zap.wav".
    const juce::File kitFolder ("/kits/sfz");

    struct SfzCase
    {
        const char* what;
        // The order matters: the test reads the front entry, and the others are reached only
        // through #include.
        std::vector<std::pair<const char*, juce::String>> files; // the first is the kit
        // getChildFile leaves an absolute path as it is, so a sample can also lie outside the kit
        // folder.
        juce::StringArray samples;
        // In note order, not file order: the first kit has its snare on note 38 last in the text
        // but second here.
        std::vector<juce::String> expectedPads;
        juce::String expectedWarning; // empty: none
    };

    SfzMemoryFiles fileSet (const SfzCase& c)
    {
        SfzMemoryFiles files;
        for (const auto& [name, text] : c.files)
            files.add (kitFolder.getChildFile (name), text);
        for (const auto& sample : c.samples)
            files.addSample (kitFolder.getChildFile (sample));
        return files;
    }

    // A pad with one sample takes over its level and pitch: volume=-3 becomes vol=0.708
    // (10^(-3/20)), and transpose=1 with tune=-50 becomes pitch=0.5. Where the samples of a pad
    // differ, as with the kick's -6 dB and 0 dB, the values stay on the samples and the pad keeps
    // vol=1 and pitch=0. Velocities are divided by 127, so hivel=63 and lovel=64 give 0.496 and
    // 0.504.
    std::vector<SfzCase> readerCases()
    {
        // Two groups that stop each other share one choke number. A group that stops itself gets
        // voices=1, plus a choke number only when it spans several keys. Alternating samples are
        // ordered by seq_position or lorand, not by their place in the text. The empty <master>
        // after the include ends the kick's envelope, so the hats start from defaults. In the last
        // kit, key 100 + 2 - 12 gives note 90, and the pad is named after its sample.
        return {
            { "includes relative to the top file, defines, velocity layers, round robin, off_by and key names",
              { { "kit.sfz",
                  "// a drum kit\n"
                  "#define $KICK 36\n"
                  "<control> default_path=samples\\\n"
                  "#include \"parts/kick.sfz\"\n"
                  "<master>\n"
                  "<group> loop_mode=one_shot group=1 off_by=2 ampeg_release=0.2\n"
                  "<region> key=f#2 sample=hat closed.wav\n"
                  "<group> loop_mode=one_shot group=2 off_by=1\n"
                  "<region> key=a#2 sample=hat open.wav volume=-3\n"
                  "/* a block\n comment */ <group> loop_mode=one_shot <region> key=38 sample=snare.wav pan=-50 tune=-50 transpose=1\n" },
                { "parts/kick.sfz",
                  "<master> loop_mode=one_shot ampeg_attack=0.002 ampeg_decay=0.5 ampeg_sustain=50\n"
                  "<group> key=$KICK seq_length=2\n"
                  "<region> lovel=0 hivel=63 seq_position=2 sample=kick soft 2.wav\n"
                  "<region> lovel=0 hivel=63 seq_position=1 sample=kick soft 1.wav volume=-6\n"
                  "<region> lovel=64 hivel=127 sample=kick hard.wav\n" } },
              { "samples/kick soft 1.wav", "samples/kick soft 2.wav", "samples/kick hard.wav", "samples/hat closed.wav",
                "samples/hat open.wav", "samples/snare.wav" },
              { "Bass Drum 1 note=36 vol=1 pan=0 pitch=0 choke=-1 bus=0 voices=8 oneShot=1 adsr=0.002/0.5/0.5/0.001 "
                "layers=[0-0.496: samples/kick soft 1.wav -6dB +0st, samples/kick soft 2.wav 0dB +0st | 0.504-1: samples/kick hard.wav 0dB +0st]",
                "Acoustic Snare note=38 vol=1 pan=-0.5 pitch=0.5 choke=-1 bus=0 voices=8 oneShot=1 adsr=0/0/1/0.001 "
                "layers=[0-1: samples/snare.wav 0dB +0st]",
                "Closed Hi-Hat note=42 vol=1 pan=0 pitch=0 choke=0 bus=0 voices=8 oneShot=1 adsr=0/0/1/0.2 "
                "layers=[0-1: samples/hat closed.wav 0dB +0st]",
                "Open Hi-Hat note=46 vol=0.708 pan=0 pitch=0 choke=0 bus=0 voices=8 oneShot=1 adsr=0/0/1/0.001 "
                "layers=[0-1: samples/hat open.wav 0dB +0st]" },
              {} },

            { "a region over several keys, regions differing in level and pitch, voices, output and ignored opcodes",
              { { "kit.sfz",
                  "<group> lokey=c4 hikey=c#4 pitch_keycenter=c4 note_polyphony=2 output=3 ampeg_hold=0.1 xfin_locc1=0\n"
                  "<region> sample=tom.wav lorand=0.5 hirand=1\n"
                  "<region> sample=tom2.wav lorand=0 hirand=0.5 volume=-6 tune=100 ampeg_hold=0.2\n"
                  "<region> key=70 sample=rel.wav trigger=release\n<curve> v000=0\n" } },
              { "tom.wav", "tom2.wav", "rel.wav" },
              { "Hi Bongo note=60 vol=1 pan=0 pitch=0 choke=-1 bus=3 voices=2 oneShot=0 adsr=0/0/1/0.001 "
                "layers=[0-1: tom2.wav -6dB +1st, tom.wav 0dB +0st]",
                "Low Bongo note=61 vol=1 pan=0 pitch=1 choke=-1 bus=3 voices=2 oneShot=0 adsr=0/0/1/0.001 "
                "layers=[0-1: tom2.wav -6dB +1st, tom.wav 0dB +0st]" },
              "kit.sfz: Kovalto ignores <curve>, trigger=release, v000, xfin_locc1" },

            { "a hi-hat group stopping itself over several keys chokes across them", {
                { "kit.sfz", "<group> group=3 off_by=3 loop_mode=one_shot\n<region> key=42 sample=closed.wav\n"
                             "<region> key=46 sample=open.wav\n<group> loop_mode=one_shot <region> key=38 sample=snare.wav\n" } },
              { "closed.wav", "open.wav", "snare.wav" },
              { "Acoustic Snare note=38 vol=1 pan=0 pitch=0 choke=-1 bus=0 voices=8 oneShot=1 adsr=0/0/1/0.001 layers=[0-1: snare.wav 0dB +0st]",
                "Closed Hi-Hat note=42 vol=1 pan=0 pitch=0 choke=0 bus=0 voices=1 oneShot=1 adsr=0/0/1/0.001 layers=[0-1: closed.wav 0dB +0st]",
                "Open Hi-Hat note=46 vol=1 pan=0 pitch=0 choke=0 bus=0 voices=1 oneShot=1 adsr=0/0/1/0.001 layers=[0-1: open.wav 0dB +0st]" },
              {} },

            { "note and octave offsets, a region cutting its own group, a key outside the General MIDI map", {
                { "kit.sfz", "<control> note_offset=2 octave_offset=-1\n<region> key=100 group=5 off_by=5 sample=/abs/zap.wav\n" } },
              { "/abs/zap.wav" },
              { "zap note=90 vol=1 pan=0 pitch=0 choke=-1 bus=0 voices=1 oneShot=0 adsr=0/0/1/0.001 layers=[0-1: ../../abs/zap.wav 0dB +0st]" },
              {} },
        };
    }
}

TEST (SfzKitReader, ReadsEachKitIntoTheExpectedPads)
{
    for (const auto& c : readerCases())
    {
        SCOPED_TRACE (c.what);
        const auto files = fileSet (c);
        // Only the top file is named; the reader has to find includes and samples through the file
        // set.
        const auto result = SfzKitReader::read (kitFolder.getChildFile (c.files.front().first), files);

        ASSERT_TRUE (result.succeeded()) << result.error;
        // With no warnings the joined text is empty, which matches an empty expectedWarning.
        EXPECT_EQ (result.warnings.joinIntoString ("\n"), c.expectedWarning);
        // Has to stop the test on a mismatch, because the loop below indexes the pads by the
        // expected count.
        ASSERT_EQ (result.kit.pads.size(), c.expectedPads.size());
        EXPECT_EQ (result.kit.numPads, (int) c.expectedPads.size());

        for (size_t i = 0; i < c.expectedPads.size(); ++i)
            EXPECT_EQ (fixtures::describe (result.kit.pads[i], kitFolder), c.expectedPads[i]) << "pad " << i;
    }
}

// The size of amp_veltrack becomes the tracking and its sign picks the curve: -30 gives 0.3 on
// curve 2. Without the opcode the result is the same as for 100, and 250 is limited to 1.
TEST (SfzKitReader, AmpVeltrackIsThePadsVelocityTrackingOnTheSquaredCurve)
{
    struct Case
    {
        const char* text;
        float tracking;
        int curve; // 1 squared, 2 squared and inverted
    };

    const Case cases[] = {
        { "<region> key=36 sample=k.wav", 1.0f, 1 },
        { "<region> key=36 sample=k.wav amp_veltrack=100", 1.0f, 1 },
        { "<region> key=36 sample=k.wav amp_veltrack=50", 0.5f, 1 },
        { "<region> key=36 sample=k.wav amp_veltrack=0", 0.0f, 1 },
        { "<group> amp_veltrack=25 <region> key=36 sample=k.wav", 0.25f, 1 },
        { "<region> key=36 sample=k.wav amp_veltrack=-100", 1.0f, 2 },
        { "<region> key=36 sample=k.wav amp_veltrack=-30", 0.3f, 2 },
        { "<region> key=36 sample=k.wav amp_veltrack=250", 1.0f, 1 },
    };

    for (const auto& [text, expected, curve] : cases)
    {
        SCOPED_TRACE (text);
        SfzMemoryFiles files;
        files.add (kitFolder.getChildFile ("kit.sfz"), text);
        files.addSample (kitFolder.getChildFile ("k.wav"));

        const auto result = SfzKitReader::read (kitFolder.getChildFile ("kit.sfz"), files);
        ASSERT_TRUE (result.succeeded()) << result.error;
        // The opcode counts as supported, and limiting 250 to 1 is not reported either.
        EXPECT_TRUE (result.warnings.isEmpty()) << result.warnings.joinIntoString ("\n");
        ASSERT_EQ (result.kit.pads.size(), 1u);
        // An exact comparison. 30 / 100 in float is 0.3f, but 30 * 0.01f is the next float below
        // it and would fail here.
        EXPECT_EQ (result.kit.pads[0].velocityTracking, expected);
        EXPECT_EQ (result.kit.pads[0].velocityCurve, curve);
    }
}

TEST (SfzKitReader, UnreadableKitsGiveTheFileAndLine)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, juce::String>> files;
        // Only the beginning of the message, so its later wording can change without breaking a
        // case. The number of missing samples counts regions, not files: gone.wav named twice
        // gives 2.
        const char* expected;
    } cases[] = {
        { "unknown header", { { "kit.sfz", "<region> key=36 sample=k.wav\n\n<regoin> key=37\n" } }, "kit.sfz:3: unknown header <regoin>" },
        { "header never closed", { { "kit.sfz", "<region key=36 sample=k.wav\n" } }, "kit.sfz:1: the header" },
        { "text that is no opcode", { { "kit.sfz", "<region> key=36 sample=k.wav\nhello\n" } }, "kit.sfz:2: expected name=value" },
        { "a number that is not one", { { "kit.sfz", "<region>\nkey=36 sample=k.wav lovel=soft\n" } }, "kit.sfz:2: lovel=soft is not a number" },
        { "a key that is not one", { { "kit.sfz", "<region> key=h2 sample=k.wav\n" } }, "kit.sfz:1: key=h2 is not a key" },
        { "a velocity tracking that is no number", { { "kit.sfz", "<region> key=36 sample=k.wav amp_veltrack=full\n" } },
          "kit.sfz:1: amp_veltrack=full is not a number" },
        { "an include loop", { { "kit.sfz", "#include \"a.sfz\"\n" }, { "a.sfz", "\n#include \"b.sfz\"\n" }, { "b.sfz", "#include \"a.sfz\"\n" } },
          "b.sfz:1: include loop: \"a.sfz\" includes itself" },
        { "a file including itself", { { "kit.sfz", "<region> key=36 sample=k.wav #include \"kit.sfz\"\n" } }, "kit.sfz:1: include loop" },
        { "a missing include", { { "kit.sfz", "<region> key=36 sample=k.wav\n#include \"parts\\gone.sfz\"\n" } },
          "kit.sfz:2: cannot read \"parts/gone.sfz\"" },
        { "an include without quotes", { { "kit.sfz", "#include a.sfz\n" } }, "kit.sfz:1: #include needs a \"path\"" },
        { "an undefined name", { { "kit.sfz", "<region> key=$KICK sample=k.wav\n" } }, "kit.sfz:1: $KICK is not defined" },
        { "a comment never closed", { { "kit.sfz", "<region> key=36 sample=k.wav\n/* open\n" } }, "kit.sfz:2: a /* comment is never closed" },
        { "no regions", { { "kit.sfz", "<control> default_path=x/\n" } }, "kit.sfz: the kit has no regions" },
        { "samples missing", { { "kit.sfz", "<region> key=36 sample=gone.wav\n" } }, "kit.sfz: none of the kit's 1 samples exist" },
        { "one missing file named twice", { { "kit.sfz", "<region> key=36 sample=gone.wav\n<region> key=38 sample=gone.wav\n" } },
          "kit.sfz: none of the kit's 2 samples exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SfzMemoryFiles files;
        for (const auto& [name, text] : c.files)
            files.add (kitFolder.getChildFile (name), text);
        // Present in every case, so a kit that uses k.wav cannot fail just because its sample is
        // missing.
        files.addSample (kitFolder.getChildFile ("k.wav"));

        // The read starts at kit.sfz in every case, even when the expected error lies in another
        // file.
        const auto result = SfzKitReader::read (kitFolder.getChildFile ("kit.sfz"), files);
        EXPECT_FALSE (result.succeeded());
        EXPECT_TRUE (result.error.startsWith (c.expected)) << result.error;
    }
}

// No file comes up twice, so this is not an include loop. If the depth were not limited below 40,
// the chain would run on to level40.sfz, which is not in the set, and end with a different error;
// that is why the message is checked too.
TEST (SfzKitReader, IncludesNestedTooDeepEndWithAnError)
{
    SfzMemoryFiles files;
    for (int i = 0; i < 40; ++i)
        files.add (kitFolder.getChildFile ("level" + juce::String (i) + ".sfz"),
                   "#include \"level" + juce::String (i + 1) + ".sfz\"\n");

    const auto result = SfzKitReader::read (kitFolder.getChildFile ("level0.sfz"), files);
    EXPECT_FALSE (result.succeeded());
    EXPECT_TRUE (result.error.contains ("nest deeper than")) << result.error;
}

// A name gives 12 * (octave + 1) plus its semitone: c4 is 12 * 5 = 60, c-1 is 0 and g9 is 127. g#9
// would be 128, outside the MIDI range, and gives -1 like any other invalid text. The number too
// long for an int must not wrap round into a valid note.
TEST (SfzKitReader, KeyNames)
{
    const std::pair<const char*, int> cases[] = {
        { "c4", 60 }, { "C4", 60 }, { "c#4", 61 }, { "db4", 61 }, { "c-1", 0 }, { "g9", 127 }, { "b3", 59 },
        { "36", 36 }, { "0", 0 }, { "127", 127 }, { "128", -1 }, { "g#9", -1 }, { "h4", -1 }, { "", -1 },
        { "c", -1 }, { "-1", -1 }, { "c4.5", -1 }, { "99999999999", -1 },
    };

    for (const auto& [text, note] : cases)
        EXPECT_EQ (SfzKitReader::parseKey (text), note) << text;
}
