/*
 * Checks how a drumkit.xml becomes pads and how instrument names become General MIDI notes. Most
 * tests write a kit into a temporary folder, read it with HydrogenKitReader and compare the
 * outcome: pads as one-line descriptions, a missing sample or surplus instruments as a warning, an
 * unusable kit as an error. Two later tests read the kits of Debian's hydrogen-drumkits package
 * from /usr/share/hydrogen and fail on a machine without it. The last needs no files and checks
 * GeneralMidiDrums alone.
 */
#include "formats/GeneralMidiDrums.h"
#include "formats/HydrogenKitReader.h"
#include "support/KitDescriptionText.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
    // A Hydrogen kit folder written by the test: drumkit.xml around `instruments`, and a short WAV
    // for every file name given.
    juce::File writeKit (const fixtures::TempFolder& folder, const juce::String& instruments,
                         const juce::StringArray& samples, const juce::String& rootAttributes = {},
                         const juce::String& beforeList = {})
    {
        // Of the sample files, just the ones listed here are written. An instrument that names
        // another one has a missing sample, which is how a test provokes that warning.
        for (const auto& name : samples)
            fixtures::writeWav (folder.file (name), fixtures::constant (1, 32, 0.5f));

        const auto xml = folder.file ("drumkit.xml");
        // rootAttributes follows the tag name directly, so it has to begin with a space, as the
        // namespace string in readerCases does. The text is not escaped: callers pass finished
        // XML.
        xml.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<drumkit_info" + rootAttributes + ">\n"
                             "<name>Test Kit</name><author>Someone</author><license>CC0</license>\n" + beforeList
                             + "<instrumentList>\n" + instruments + "\n</instrumentList>\n</drumkit_info>\n");
        return xml;
    }

    // Takes the numbers as text, so a case can write limits in the wrong order or a pitch out of
    // range. gain is a linear factor that pads report in decibels: 0.5 gives 20 * log10 (0.5) =
    // -6.021 dB, and the default 1 gives 0 dB.
    juce::String layer (const char* file, const char* low, const char* high, const char* gain = "1", const char* pitch = "0")
    {
        return juce::String ("<layer><filename>") + file + "</filename><min>" + low + "</min><max>" + high
             + "</max><gain>" + gain + "</gain><pitch>" + pitch + "</pitch></layer>";
    }

    struct ReaderCase
    {
        const char* what;
        juce::String rootAttributes, beforeList, instruments;
        juce::StringArray samples;
        // One line for each pad, in pad order and in the exact format of fixtures::describe, so a
        // change to that format means changing these strings.
        std::vector<juce::String> expectedPads;
    };

    // In the first case the volume is 0.8 * 1.5 = 1.2, and the side gains give a pan of 0.5 - 1 =
    // -0.5 for Kick and 1 - 0.25 = 0.75 for Open Hat. Envelope times are frames at 44100 Hz: 441
    // becomes 0.01 s, 4410 becomes 0.1 s, and 88200 in the second case 2 s. A release of 1000
    // frames is 0.023 s, which is also what instruments without a Release get. isStopNote turns
    // oneShot off, and muteGroup becomes the choke group.
    std::vector<ReaderCase> readerCases()
    {
        const juce::String ns = " xmlns=\"http://www.hydrogen-music.org/drumkit\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

        // Notes are settled over the whole kit. With 60 on all four, Boing, second in the list and
        // no known drum, gets 36 + 1 = 37. The bus follows the note a pad ends on: Kick B moves
        // from 36 to 37 and lands on bus 6 like Boing, not on bus 1 with Kick A. In the last case
        // volume 100 is cut to 2 and pitch -99 to -24, the limits 0.9 and 0.1 are swapped, and
        // gain 0 becomes -144 dB instead of minus infinity. The huge attack becomes 0, not a
        // maximum.
        return {
            { "older layout: layers in the instrument, side gains for pan, envelope in frames, own notes", ns, {},
              "<instrument><id>0</id><name>Kick</name><volume>0.8</volume><gain>1.5</gain><pan_L>1</pan_L><pan_R>0.5</pan_R>"
              "<Attack>441</Attack><Decay>4410</Decay><Sustain>0.5</Sustain><Release>1000</Release><muteGroup>-1</muteGroup>"
              "<midiOutNote>35</midiOutNote>"
                  + layer ("k1.wav", "0", "0.5", "0.5", "-1") + layer ("k2.wav", "0.5", "1", "1", "0.5") + "</instrument>"
              "<instrument><id>1</id><name>Open Hat</name><volume>1</volume><pan_L>0.25</pan_L><pan_R>1</pan_R>"
              "<muteGroup>2</muteGroup><isStopNote>true</isStopNote><midiOutNote>46</midiOutNote>"
                  + layer ("oh.wav", "0", "1") + "</instrument>",
              { "k1.wav", "k2.wav", "oh.wav" },
              { "Kick note=35 vol=1.2 pan=-0.5 pitch=0 choke=-1 bus=1 voices=8 oneShot=1 adsr=0.01/0.1/0.5/0.023 "
                "layers=[0-0.5: k1.wav -6.021dB -1st | 0.5-1: k2.wav 0dB +0.5st]",
                "Open Hat note=46 vol=1 pan=0.75 pitch=0 choke=2 bus=3 voices=8 oneShot=0 adsr=0/0/1/0.023 "
                "layers=[0-1: oh.wav 0dB +0st]" } },

            { "newer layout: components with their gains, pan from -1 to 1, pitch offset", {},
              "<componentList><drumkitComponent><id>0</id><name>Main</name><volume>0.5</volume></drumkitComponent></componentList>",
              "<instrument><id>0</id><name>Snare</name><volume>1</volume><pan>-0.25</pan><pitchOffset>-2</pitchOffset>"
              "<Release>88200</Release><instrumentComponent><component_id>0</component_id><gain>2</gain>"
                  + layer ("s.wav", "0", "1", "0.5") + "</instrumentComponent></instrument>",
              { "s.wav" },
              { "Snare note=38 vol=1 pan=-0.25 pitch=-2 choke=-1 bus=2 voices=8 oneShot=1 adsr=0/0/1/2 layers=[0-1: s.wav -6.021dB +0st]" } },

            { "oldest layout: one file per instrument; all notes 60 means none set: General MIDI by name, then 36 + index", {}, {},
              "<instrument><name>Snare 2</name><filename>a.wav</filename><midiOutNote>60</midiOutNote></instrument>"
              "<instrument><name>Boing</name><filename>b.wav</filename><midiOutNote>60</midiOutNote></instrument>"
              "<instrument><name>Hihat Closed</name><filename>c.wav</filename><midiOutNote>60</midiOutNote></instrument>"
              "<instrument><name>Floor Tom</name><filename>d.wav</filename><midiOutNote>60</midiOutNote></instrument>",
              { "a.wav", "b.wav", "c.wav", "d.wav" },
              { "Snare 2 note=38 vol=1 pan=0 pitch=0 choke=-1 bus=2 voices=8 oneShot=1 adsr=0/0/1/0.023 layers=[0-1: a.wav 0dB +0st]",
                "Boing note=37 vol=1 pan=0 pitch=0 choke=-1 bus=6 voices=8 oneShot=1 adsr=0/0/1/0.023 layers=[0-1: b.wav 0dB +0st]",
                "Hihat Closed note=42 vol=1 pan=0 pitch=0 choke=-1 bus=3 voices=8 oneShot=1 adsr=0/0/1/0.023 layers=[0-1: c.wav 0dB +0st]",
                "Floor Tom note=41 vol=1 pan=0 pitch=0 choke=-1 bus=4 voices=8 oneShot=1 adsr=0/0/1/0.023 layers=[0-1: d.wav 0dB +0st]" } },

            { "two instruments on one note: the second moves to a free one; round robin alternatives share a layer", {}, {},
              "<instrument><name>Kick A</name><midiOutNote>36</midiOutNote>" + layer ("a.wav", "0", "1") + "</instrument>"
              "<instrument><name>Kick B</name><midiOutNote>36</midiOutNote><sampleSelectionAlgo>ROUND_ROBIN</sampleSelectionAlgo>"
                  + layer ("b1.wav", "0", "1") + layer ("b2.wav", "0", "1") + "</instrument>"
              "<instrument><name>Kick C</name><midiOutNote>40</midiOutNote>" + layer ("c.wav", "0", "1") + "</instrument>",
              { "a.wav", "b1.wav", "b2.wav", "c.wav" },
              { "Kick A note=36 vol=1 pan=0 pitch=0 choke=-1 bus=1 voices=8 oneShot=1 adsr=0/0/1/0.023 layers=[0-1: a.wav 0dB +0st]",
                "Kick B note=37 vol=1 pan=0 pitch=0 choke=-1 bus=6 voices=8 oneShot=1 adsr=0/0/1/0.023 layers=[0-1: b1.wav 0dB +0st, b2.wav 0dB +0st]",
                "Kick C note=40 vol=1 pan=0 pitch=0 choke=-1 bus=2 voices=8 oneShot=1 adsr=0/0/1/0.023 layers=[0-1: c.wav 0dB +0st]" } },

            { "values a pad cannot play are held to range; prefixed names read as Hydrogen's", {}, {},
              "<h2:instrument><h2:name>Wild</h2:name><h2:volume>100</h2:volume><h2:pitchOffset>-99</h2:pitchOffset>"
              "<h2:Attack>1e12</h2:Attack><h2:Sustain>7</h2:Sustain><h2:pan>nan</h2:pan><h2:muteGroup>100000</h2:muteGroup>"
                  + layer ("w.wav", "0.9", "0.1", "0", "50") + "</h2:instrument>",
              { "w.wav" },
              { "Wild note=36 vol=2 pan=0 pitch=-24 choke=127 bus=1 voices=8 oneShot=1 adsr=0/0/1/0.023 layers=[0.1-0.9: w.wav -144dB +48st]" } },
        };
    }
}

TEST (HydrogenKitReader, ReadsEachLayoutIntoTheExpectedPads)
{
    for (const auto& c : readerCases())
    {
        SCOPED_TRACE (c.what);
        fixtures::TempFolder folder;
        auto instruments = c.instruments;
        // layer() writes unprefixed tags, so the layers of the prefixed case are renamed here. The
        // elements inside them keep their plain names, so that one document mixes both forms.
        if (instruments.contains ("h2:"))
            instruments = instruments.replace ("<layer>", "<h2:layer>").replace ("</layer>", "</h2:layer>");
        const auto xml = writeKit (folder, instruments, c.samples, c.rootAttributes, c.beforeList);

        const auto result = HydrogenKitReader::read (xml);
        ASSERT_TRUE (result.succeeded()) << result.error;
        // Moving a doubled note and holding values to range happen silently: the last two cases
        // must give no warning either.
        EXPECT_TRUE (result.warnings.isEmpty()) << result.warnings.joinIntoString ("\n");
        EXPECT_EQ (result.kit.numPads, (int) c.expectedPads.size());
        ASSERT_EQ (result.kit.pads.size(), c.expectedPads.size());

        for (size_t i = 0; i < c.expectedPads.size(); ++i)
            EXPECT_EQ (fixtures::describe (result.kit.pads[i], folder.path()), c.expectedPads[i]) << "pad " << i;
    }
}

TEST (HydrogenKitReader, TheKitFolderReadsLikeItsDrumkitFile)
{
    fixtures::TempFolder folder;
    writeKit (folder, "<instrument><name>Kick</name>" + layer ("k.wav", "0", "1") + "</instrument>", { "k.wav" });

    const auto result = HydrogenKitReader::read (folder.path());
    ASSERT_TRUE (result.succeeded()) << result.error;
    EXPECT_EQ (result.kit.numPads, 1);

    juce::String whyNot;
    const auto summary = HydrogenKitReader::summarise (folder.path(), whyNot);
    ASSERT_TRUE (summary.has_value());
    EXPECT_EQ (summary->name, "Test Kit");
    EXPECT_EQ (summary->author, "Someone");
    EXPECT_EQ (summary->licence, "CC0");
    EXPECT_EQ (summary->instruments, 1);
}

TEST (HydrogenKitReader, MoreThanSixtyFourInstrumentsGiveTheFirstSixtyFourAndOneWarning)
{
    fixtures::TempFolder folder;
    juce::String instruments;
    // Perc 0 to Perc 69, so the last pad kept must be Perc 63. They share p.wav, so no sample is
    // missing and the warning below can only be about the count.
    for (int i = 0; i < 70; ++i)
        instruments << "<instrument><name>Perc " << i << "</name>" << layer ("p.wav", "0", "1") << "</instrument>";

    const auto result = HydrogenKitReader::read (writeKit (folder, instruments, { "p.wav" }));
    ASSERT_TRUE (result.succeeded()) << result.error;
    EXPECT_EQ (result.kit.numPads, 64);
    EXPECT_EQ (result.kit.pads.back().name, "Perc 63");
    // One warning for the whole kit, not one for each of the six instruments left out, and it
    // names the full count.
    ASSERT_EQ (result.warnings.size(), 1);
    EXPECT_TRUE (result.warnings[0].contains ("70 instruments")) << result.warnings[0];

    std::set<int> notes;
    for (const auto& pad : result.kit.pads)
        notes.insert (pad.midiNote);
    EXPECT_EQ (notes.size(), 64u) << "every pad on a note of its own";
}

TEST (HydrogenKitReader, SomeMissingSamplesWarnAndAllMissingRefuse)
{
    fixtures::TempFolder folder;
    // Kick has its file and Snare does not: k.wav is the one sample passed to writeKit below.
    const auto twoInstruments = "<instrument><name>Kick</name>" + layer ("k.wav", "0", "1") + "</instrument>"
                              + "<instrument><name>Snare</name>" + layer ("gone.wav", "0", "1") + "</instrument>";

    const auto some = HydrogenKitReader::read (writeKit (folder, twoInstruments, { "k.wav" }));
    ASSERT_TRUE (some.succeeded()) << some.error;
    ASSERT_EQ (some.warnings.size(), 1);
    EXPECT_TRUE (some.warnings[0].contains ("gone.wav")) << some.warnings[0];

    // The drumkit.xml written above is still in place. Without k.wav both of its samples are
    // missing, and the kit is refused instead of read with a warning.
    folder.file ("k.wav").deleteFile();
    const auto none = HydrogenKitReader::read (folder.file ("drumkit.xml"));
    EXPECT_FALSE (none.succeeded());
    EXPECT_TRUE (none.error.contains ("drumkit.xml")) << none.error;
    EXPECT_TRUE (none.error.contains ("none of the kit's 2 samples")) << none.error;
}

TEST (HydrogenKitReader, DamagedKitsGiveAnErrorNamingTheFile)
{
    // A valid kit whose k.wav is written for each row below, so a row made from it is refused for
    // the damage to its text and not for a missing sample.
    const juce::String complete = "<?xml version=\"1.0\"?><drumkit_info><name>K</name><instrumentList><instrument><name>Kick</name>"
                                  "<layer><filename>k.wav</filename></layer></instrument></instrumentList></drumkit_info>";
    // The expected texts keep three refusals apart: text the parser rejects, XML with a different
    // root, and a Hydrogen kit without instruments.
    const struct
    {
        const char* what;
        juce::String text;
        const char* expected;
    } cases[] = {
        { "truncated", complete.substring (0, complete.length() / 2), "not readable XML" },
        { "not XML at all", "RIFF\x01\x02 binary", "not readable XML" },
        { "another root", "<KovaltoKit version=\"1.0\"/>", "not a Hydrogen drum kit" },
        { "no instruments", "<drumkit_info><name>K</name><instrumentList/></drumkit_info>", "no instruments" },
        { "a declaration the safe parser refuses", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + complete, "not readable XML" },
        { "empty file", "", "not readable XML" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fixtures::TempFolder folder;
        fixtures::writeWav (folder.file ("k.wav"), fixtures::constant (1, 16, 0.5f));
        const auto xml = folder.file ("drumkit.xml");
        xml.replaceWithText (c.text);

        const auto result = HydrogenKitReader::read (xml);
        EXPECT_FALSE (result.succeeded());
        EXPECT_TRUE (result.error.contains (xml.getFullPathName())) << result.error;
        EXPECT_TRUE (result.error.contains (c.expected)) << result.error;
    }

    EXPECT_TRUE (HydrogenKitReader::read (juce::File ("/nonexistent/drumkit.xml")).error.contains ("no such file"));
}

// Debian's hydrogen-drumkits package, as scripts/setup.sh installs it.
TEST (HydrogenKitReader, EveryInstalledDebianKitReadsWithItsInstrumentCount)
{
    const juce::File installed ("/usr/share/hydrogen/data/drumkits");
    // A missing package fails the test instead of skipping it, so a machine that was not set up
    // cannot pass unnoticed.
    ASSERT_TRUE (installed.isDirectory()) << "install Debian's hydrogen-drumkits (scripts/setup.sh)";

    // Instruments (the first 64 of rumpf's 82); how many of them have samples (some kits keep
    // empty instruments, or ones holding Hydrogen's silent emptySample.flac, as placeholders: they
    // become pads without a sample); and how many sample files the kit names but the package lacks.
    struct Expected
    {
        int instruments, withSamples, missingFiles;
    };
    const std::map<juce::String, Expected> instrumentCounts {
        { "Audiophob", { 14, 14, 0 } }, { "BJA_Pacific", { 32, 14, 0 } }, { "ColomboAcousticDrumkit", { 32, 18, 0 } },
        { "ElectricEmpireKit", { 32, 32, 0 } }, { "ForzeeStereo", { 27, 27, 0 } }, { "Gimme A Hand 1.0", { 14, 14, 0 } },
        { "HardElectro1", { 16, 16, 0 } }, { "Millo-Drums_v.1", { 32, 16, 0 } }, { "Millo_MultiLayered2", { 32, 16, 1 } },
        { "Millo_MultiLayered3", { 32, 13, 0 } }, { "The Black Pearl 1.0", { 22, 22, 0 } }, { "VariBreaks", { 16, 16, 0 } },
        { "circAfrique v4", { 32, 27, 0 } }, { "rumpf_kit_z01_h2", { 64, 64, 0 } },
    };

    // Counts the kits seen, because the loop alone would not notice a table entry whose folder is
    // absent.
    int kitsRead = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (installed, false, "*", juce::File::findDirectories))
    {
        const auto kit = entry.getFile();
        SCOPED_TRACE (kit.getFileName().toStdString());
        const auto result = HydrogenKitReader::read (kit);
        ASSERT_TRUE (result.succeeded()) << result.error;

        const auto expected = instrumentCounts.find (kit.getFileName());
        ASSERT_NE (expected, instrumentCounts.end()) << "a kit this test does not know: add its count";
        const auto& counts = expected->second;
        EXPECT_EQ (result.kit.numPads, counts.instruments);
        // rumpf_kit_z01_h2 has more than 64 instruments and gets the one warning about that.
        // Missing files add a single warning however many there are, so Millo_MultiLayered2
        // expects 0 + 1 = 1.
        const int expectedWarnings = (kit.getFileName() == "rumpf_kit_z01_h2" ? 1 : 0) + (counts.missingFiles > 0 ? 1 : 0);
        EXPECT_EQ (result.warnings.size(), expectedWarnings) << result.warnings.joinIntoString ("\n");

        std::set<int> notes;
        int withSamples = 0;
        // A set of bare file names, so a lost file that several layers use counts once.
        std::set<juce::String> missing;
        for (const auto& pad : result.kit.pads)
        {
            notes.insert (pad.midiNote);
            withSamples += pad.sample.layers.empty() ? 0 : 1;
            for (const auto& layer : pad.sample.layers)
                for (const auto& sample : layer.samples)
                    if (! sample.path.existsAsFile())
                        missing.insert (sample.path.getFileName());
        }
        EXPECT_EQ (withSamples, counts.withSamples);
        EXPECT_EQ ((int) missing.size(), counts.missingFiles);
        EXPECT_EQ ((int) notes.size(), result.kit.numPads) << "every instrument on a note of its own";
        ++kitsRead;
    }

    EXPECT_EQ (kitsRead, (int) instrumentCounts.size());
}

TEST (HydrogenKitReader, ForzeeStereoKeepsItsGeneralMidiNotesAndVelocityLayers)
{
    const auto result = HydrogenKitReader::read (juce::File ("/usr/share/hydrogen/data/drumkits/ForzeeStereo"));
    ASSERT_TRUE (result.succeeded()) << result.error;

    const auto& kick = result.kit.pads[0];
    // 35 is the note the kit sets itself; the fallback by position would give the first instrument
    // 36 + 0 = 36.
    EXPECT_EQ (kick.midiNote, 35);
    EXPECT_NEAR (kick.volume, 1.1f, 1.0e-6f);
    ASSERT_EQ (kick.sample.layers.size(), 5u);
    EXPECT_FLOAT_EQ (kick.sample.layers[1].velocityLow, 0.2f);
    EXPECT_FLOAT_EQ (kick.sample.layers[1].velocityHigh, 0.4f);
    EXPECT_EQ (kick.sample.layers[1].samples[0].path.getFileName(), "Kick-1.wav");
    // The factor 1.1 appears twice in this test in different units: the pad's volume stays linear,
    // while the sample's gain is in decibels, 20 * log10 (1.1) = 0.83 dB.
    EXPECT_NEAR (kick.sample.layers[1].samples[0].gainDb, 20.0f * std::log10 (1.1f), 1.0e-4f);
}

TEST (GeneralMidiDrums, InstrumentNamesGiveTheNoteOfTheirDrum)
{
    // Where a name holds two drum words, one has to win: Ride Bell is 53 but Crash/Ride Bell is
    // 49, and a snare rimshot is 37, not 38. Splitting at the digits leaves BD from BD909 for 36
    // and sn from sn3 for 38, yet the same two letters at the start of Snaps must not match. -1
    // means no note, and the empty name gets it too.
    const std::pair<const char*, int> cases[] = {
        // Kinds within a family, whatever the word order.
        { "Tom Low", 45 }, { "Pearl Tom Floor", 41 }, { "Tom Mid", 47 }, { "Tom High (Tama Superstar 12\")", 50 },
        { "Closed HH", 42 }, { "Hi Hat Opened", 46 }, { "Sabian Hat Semi-Open", 46 }, { "Pedal HH", 44 },
        // The more particular name first.
        { "Snare Rimshot (Pearl Free Floating Maple 14x3.5)", 37 }, { "Ride Bell", 53 }, { "Crash/Ride Bell", 49 },
        { "Cowbell", 56 }, { "China (Paiste Alpha 18\")", 52 }, { "Splash", 55 }, { "Ride Jazz", 51 },
        // Words split at case changes and digits, as in file names.
        { "BassDrum", 36 }, { "OpenHH", 46 }, { "LoTom", 45 }, { "BD909", 36 }, { "sn3", 38 },
        // Short words stand alone; names without a drum word have no note.
        { "Finger Snaps", -1 }, { "Melt", -1 }, { "Djembe1 Slap", -1 }, { "", -1 },
    };

    for (const auto& [name, note] : cases)
        EXPECT_EQ (GeneralMidiDrums::noteForInstrumentName (name), note) << name;
}
