/*
 * Checks how audio files reach the pads, by importing a folder whose file names pick the pads and
 * by loading a file or folder into one given pad. Most cases write tiny audio files into a
 * temporary folder and run one load on a new processor. The outcome is read back as a map from pad
 * to file name, or as text from describePad and describeKit. Text taken before a load and compared
 * after it shows what the load must leave alone.
 */
#include "engine/KovaltoProcessor.h"
#include "support/KitSnapshot.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    using fixtures::describePad;
    using fixtures::SampleIdentity;

    // A tiny audio file in the format its extension names.
    juce::File writeAudio (const juce::File& file)
    {
        const auto buffer = fixtures::constant (1, 16, 0.25f);
        const auto extension = file.getFileExtension().toLowerCase();
        // Lets callers pass names with a folder in them, such as "sub/Snare.wav".
        file.getParentDirectory().createDirectory();

        // Anything that is not AIFF gets WAV data, even "notes.txt" and "Clap.flac.bak", so the
        // import has to skip those by their names and not because decoding fails.
        if (extension != ".aif" && extension != ".aiff")
            return fixtures::writeWav (file, buffer);

        // JUCE opens an output stream at the end of an existing file, so an old file has to go
        // first.
        file.deleteFile();
        juce::AiffAudioFormat aiff;
        // The writer takes over the released stream. Its destructor completes and closes the file
        // on return, before the caller can read it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            aiff.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    // Pad index -> the file name it holds now, for every pad that received something.
    std::map<int, juce::String> loadedPads (const KovaltoProcessor& processor)
    {
        // Goes by the path alone: it tells which file a pad was given, not whether that file could
        // be decoded.
        std::map<int, juce::String> loaded;
        // Runs to maxPads, not to the active count, so a file put on an inactive pad shows up as a
        // difference.
        for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
            if (processor.pads[(size_t) i].samplePath != juce::File())
                loaded[i] = processor.pads[(size_t) i].samplePath.getFileName();
        return loaded;
    }

    // The leading zero makes name order the same as number order: "Zap 02.wav" sorts before "Zap
    // 10.wav".
    juce::StringArray numberedNames (const char* prefix, int count)
    {
        juce::StringArray names;
        for (int i = 1; i <= count; ++i)
            names.add (prefix + juce::String (i).paddedLeft ('0', 2) + ".wav");
        return names;
    }
}

// Files with an instrument keyword claim that instrument's pad first; the rest then take the
// lowest free pads in name order. A keyword file whose pad is already taken is dropped and does
// not move to a free pad.
TEST (SampleImport, FolderFilesGoToTheirInstrumentPadsThenFillTheFreeOnes)
{
    struct Case
    {
        const char* what;
        int numPads;
        // Written in this order, which must not matter: "Kick2.wav" is created before "Kick.wav",
        // yet "Kick.wav" wins pad 0.
        juce::StringArray files;
        // Compared as a whole map, so a pad that is not listed must have stayed empty.
        std::map<int, juce::String> expected;
    };

    // Twenty files for twelve active pads: "Zap 01.wav" to "Zap 12.wav" land on pads 0 to 11 and
    // the last eight are left out.
    std::map<int, juce::String> twelveOfTwenty;
    const auto twenty = numberedNames ("Zap ", 20);
    for (int i = 0; i < 12; ++i)
        twelveOfTwenty[i] = twenty[i];

    // With 8 pads, the crash pad 7 is still active but the ride pad 8 is not, so "Ride 1.wav" is
    // treated as a plain file and takes pad 0.
    const Case cases[] = {
        { "upper-case extension, ride before bell", 12,
          { "Kick 01.wav", "Snare.WAV", "Ride Bell.aif" },
          { { 0, "Kick 01.wav" }, { 1, "Snare.WAV" }, { 8, "Ride Bell.aif" } } },
        { "keywords are whole words; letters inside other words are not", 12,
          { "BD_Deep.wav", "Snap.wav", "Melt.wav" },
          { { 0, "BD_Deep.wav" }, { 1, "Melt.wav" }, { 2, "Snap.wav" } } },
        { "words split at case changes and non-letters", 12,
          { "Crash_Light.wav", "HiHat_Tight.wav", "SnareDrum2.wav", "Low-Tom.wav" },
          { { 1, "SnareDrum2.wav" }, { 2, "HiHat_Tight.wav" }, { 4, "Low-Tom.wav" }, { 7, "Crash_Light.wav" } } },
        { "longest keyword first", 12,
          { "Open HiHat.wav", "hihat.wav", "Cowbell.wav", "Rimshot.wav" },
          { { 2, "hihat.wav" }, { 3, "Open HiHat.wav" }, { 10, "Cowbell.wav" }, { 11, "Rimshot.wav" } } },
        { "near misses fill free pads in name order", 12,
          { "Tom Low.wav", "OH.wav", "Hat.wav" },
          { { 0, "Hat.wav" }, { 1, "OH.wav" }, { 2, "Tom Low.wav" } } },
        { "the first file in name order wins a pad; the other is not loaded", 12,
          { "Kick2.wav", "Kick.wav" },
          { { 0, "Kick.wav" } } },
        { "a plain file takes the lowest free pad", 12,
          { "zap.wav", "kick.wav" },
          { { 0, "kick.wav" }, { 1, "zap.wav" } } },
        { "a keyword pad beyond numPads counts as no keyword", 8,
          { "Crash 1.wav", "Ride 1.wav" },
          { { 0, "Ride 1.wav" }, { 7, "Crash 1.wav" } } },
        { "only the active pads are filled", 12, twenty, twelveOfTwenty },
        { "subfolders and other extensions are ignored", 12,
          { "notes.txt", "Kick", "sub/Snare.wav", "Clap.flac.bak", "Clap.wav" },
          { { 9, "Clap.wav" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fixtures::TempFolder folder;
        for (const auto& name : c.files)
        {
            writeAudio (folder.file (name));
        }

        KovaltoProcessor processor;
        processor.setNumPads (c.numPads);
        // Pad 3 receives a file in some cases ("Open HiHat.wav", "Zap 04.wav") and none in others;
        // its settings must survive both. The text is cut at "samplePath=" because what follows
        // may change.
        fixtures::setEverySetting (processor.pads[3], 1);
        const auto settingsBefore = describePad (processor.pads[3]).upToFirstOccurrenceOf ("samplePath=", false, false);
        int notified = 0;
        processor.onKitChanged = [&] { ++notified; };

        processor.loadKitFromFolder (folder.path());

        EXPECT_EQ (loadedPads (processor), c.expected);
        EXPECT_EQ (processor.getNumPads(), c.numPads);
        EXPECT_EQ (describePad (processor.pads[3]).upToFirstOccurrenceOf ("samplePath=", false, false), settingsBefore)
            << "an import changes samples only";
        // One call for the whole folder, not one per file: the case with twenty files expects 1 as
        // well.
        EXPECT_EQ (notified, 1);
    }
}

TEST (SampleImport, PadsThatGetNoFileKeepWhatTheyHadAndAFileThatFailsLeavesItsPadMarkedAndSilent)
{
    fixtures::TempFolder folder;
    // Kept outside the import folder, so the import cannot pick it up as one of its own files.
    const auto previous = writeAudio (folder.file ("held/previous.wav"));
    const auto importFolder = folder.file ("import");
    writeAudio (importFolder.getChildFile ("kick.wav"));
    importFolder.getChildFile ("snare.wav").replaceWithText ("not audio"); // fills pad 1 but fails to decode

    KovaltoProcessor processor;
    // Both pads start with the same sound. The import has a file for pad 1 and none for pad 5, so
    // pad 1 must lose the sound and pad 5 must keep it.
    processor.loadSampleIntoPad (1, previous);
    processor.loadSampleIntoPad (5, previous);
    const auto pad5 = describePad (processor.pads[5], SampleIdentity::exactObjects);

    processor.loadKitFromFolder (importFolder);

    EXPECT_EQ (processor.pads[0].samplePath.getFileName(), "kick.wav");
    // The path names the file that failed, not the previous one.
    EXPECT_EQ (processor.pads[1].getSamplePath().getFileName(), "snare.wav");
    EXPECT_TRUE (processor.pads[1].sampleMissing.load());
    EXPECT_FALSE (processor.pads[1].hasSample()) << "never the sample it held before";
    EXPECT_EQ (describePad (processor.pads[5], SampleIdentity::exactObjects), pad5);
}

TEST (SampleImport, ImportsThatLoadNothingChangeNothingAndTellNoOne)
{
    fixtures::TempFolder folder;
    folder.file ("readme.txt").replaceWithText ("no audio here");
    // A folder without audio files, a file in place of a folder, and a path that does not exist.
    const juce::File targets[] = { folder.path(), folder.file ("readme.txt"), folder.file ("missing") };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());
        KovaltoProcessor processor;
        int notified = 0;
        processor.onKitChanged = [&] { ++notified; };
        const auto before = fixtures::describeKit (processor, SampleIdentity::exactObjects);

        processor.loadKitFromFolder (target);

        EXPECT_EQ (fixtures::describeKit (processor, SampleIdentity::exactObjects), before);
        EXPECT_EQ (notified, 0);
    }
}

TEST (SampleImport, LoadSampleIntoPadTakesFilesAndFoldersOnActivePadsOnly)
{
    fixtures::TempFolder folder;
    const auto single = writeAudio (folder.file ("one.wav"));
    const auto layers = folder.file ("layers");
    // A folder loaded into one pad becomes velocity layers, placed by the mark at the end of each
    // name. "Tom_F.wav" sorts first by name, but its layer comes second because it is the louder
    // one.
    writeAudio (layers.getChildFile ("Tom_MP.wav"));
    writeAudio (layers.getChildFile ("Tom_F.wav"));

    struct Case
    {
        int padIndex;
        juce::File source;
        juce::String expectedSamples; // of the pad, or of pad 0 when the index is invalid
    };
    // The layer limits are the floats 0.35, 0.55 and 0.8 printed with nine digits. A single file
    // covers 0 to 1.
    const Case cases[] = {
        { 4, single, "[0..1: one.wav/16]" },
        { 4, layers, "[0.349999994..0.550000012: Tom_MP.wav/16][0.550000012..0.800000012: Tom_F.wav/16]" },
        { -1, single, "" },
        { 12, single, "" }, // == numPads
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.padIndex);
        KovaltoProcessor processor;
        const auto before = fixtures::describeKit (processor, SampleIdentity::exactObjects);

        processor.loadSampleIntoPad (c.padIndex, c.source);

        if (c.padIndex < 0 || c.padIndex >= processor.getNumPads())
        {
            // The whole kit is compared, so an invalid index may not end up on some other pad
            // either. The loop must move on here, since the index cannot be used on the pads array
            // below.
            EXPECT_EQ (fixtures::describeKit (processor, SampleIdentity::exactObjects), before);
            continue;
        }

        EXPECT_EQ (describePad (processor.pads[(size_t) c.padIndex]).fromFirstOccurrenceOf ("samples=", false, false),
                   c.expectedSamples);
    }
}
