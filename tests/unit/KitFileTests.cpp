/*
 * Checks what saving and loading a kit file does to the file, to the pads and to the folder around
 * it. Most tests save from one KovaltoProcessor and load into a fresh one, so matching pads can
 * only have come through the file; others write kit text by hand to reach input that a save would
 * not produce. Pads are compared as text from describePad and describeKit, in which a sample shows
 * as its file name and frame count. The save tests also compare folder listings, so leftover or
 * wrongly removed files show up.
 */
#include "engine/KovaltoProcessor.h"
#include "support/KitSnapshot.h"
#include "support/TarFixtures.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using fixtures::describeKit;
    using fixtures::describePad;
    using fixtures::SampleIdentity;

    // All tones sound alike; the frame count tells them apart, so tests that compare samples give
    // each file its own length.
    juce::File writeTone (const juce::File& file, int frames = 64)
    {
        return fixtures::writeWav (file, fixtures::constant (2, frames, 0.5f));
    }

    // Writes the text as it stands, valid kit or not, and returns the file so the call can sit
    // inside another.
    juce::File writeKit (const juce::File& file, const juce::String& text)
    {
        file.replaceWithText (text);
        return file;
    }

    // Cuts off the settings and keeps what follows "samples=", for example "[0..1: kick.wav/11]"
    // for one layer over the full range with an 11-frame file.
    juce::String samplesOf (const DrumPad& pad)
    {
        return describePad (pad).fromFirstOccurrenceOf ("samples=", false, false);
    }

    // Makes the calling process an unprivileged user while it lives, so that folder permissions
    // hold even when the tests run as root.
    class UnprivilegedScope
    {
    public:
        UnprivilegedScope()
        {
            if (geteuid() != 0)
                return;

            // The group changes first, because after giving up root the process may no longer
            // change it. Only the effective ids change; the real user stays root, which is what
            // allows the way back.
            if (const auto* nobody = getpwnam ("nobody"))
                switched = setegid (nobody->pw_gid) == 0 && seteuid (nobody->pw_uid) == 0;
        }

        ~UnprivilegedScope()
        {
            if (switched)
            {
                // The reverse order: root has to be regained before the group can be set. A
                // destructor can do nothing about a failure, so the results are only named to keep
                // the compiler quiet.
                [[maybe_unused]] const auto uid = seteuid (0);
                [[maybe_unused]] const auto gid = setegid (0);
            }
        }

        // Asks again instead of using switched, so it is also true when the tests never ran as
        // root, and false when root could not be dropped.
        bool permissionsApply() const { return geteuid() != 0; }

    private:
        bool switched = false;
    };
}

TEST (KitFile, DefaultKitIsIndentedXmlWithVersionAndTwelvePads)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    const auto file = folder.file ("default.drumkit");

    ASSERT_TRUE (processor.saveKit (file));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\n  <Pad ")) << "indented, one element per line";

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KovaltoKit"));
    // Attributes are checked by position as well as by value, so the written order is part of what
    // the test holds fixed.
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.0");
    EXPECT_EQ (xml->getAttributeName (1), "numPads");
    EXPECT_EQ (xml->getIntAttribute ("numPads"), 12);
    EXPECT_EQ (xml->getNumAttributes(), 2) << "master settings belong to the project, not the kit";
    ASSERT_EQ (xml->getNumChildElements(), 12);

    // A pad without a sample has no path attributes at all, not empty ones.
    for (auto* pad : xml->getChildIterator())
    {
        EXPECT_FALSE (pad->hasAttribute ("samplePath"));
        EXPECT_FALSE (pad->hasAttribute ("sampleRelativePath"));
    }

    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("name"), "Snare");
}

TEST (KitFile, EverySettingAndSampleRoundTripIntoANewProcessor)
{
    fixtures::TempFolder folder;
    const auto layers = folder.file ("Snare layers");
    layers.createDirectory();
    // PP and FF in the names decide the layers' velocity ranges, as the expected text below shows.
    writeTone (layers.getChildFile ("Sn_PP.wav"), 10);
    writeTone (layers.getChildFile ("Sn_FF.wav"), 20);

    KovaltoProcessor processor;
    // Each pad gets its own seed, 1 to 16, so settings that land on the wrong pad make the
    // descriptions differ. Sixteen pads also differ from the default twelve, so the count has to
    // come from the file.
    processor.setNumPads (16);
    for (int i = 0; i < 16; ++i)
        fixtures::setEverySetting (processor.pads[(size_t) i], i + 1);
    processor.loadSampleIntoPad (0, writeTone (folder.file ("kick.wav"), 30));
    processor.loadSampleIntoPad (15, layers); // folders load as velocity layers from kits too

    const auto file = folder.file ("full.drumkit");
    ASSERT_TRUE (processor.saveKit (file));

    KovaltoProcessor restored;
    int notified = 0;
    restored.onKitChanged = [&] { ++notified; };
    ASSERT_TRUE (restored.loadKit (file));

    // The kit leaves the master section alone, so compare the pads and their count only.
    EXPECT_EQ (describeKit (restored).fromFirstOccurrenceOf ("-- pad 0", true, false),
               describeKit (processor).fromFirstOccurrenceOf ("-- pad 0", true, false));
    EXPECT_EQ (restored.getNumPads(), 16);
    // The ranges are 0.05 to 0.15 and 0.8 to 1, printed with enough digits to show the exact
    // float.
    EXPECT_EQ (samplesOf (restored.pads[15]), "[0.0500000007..0.150000006: Sn_PP.wav/10][0.800000012..1: Sn_FF.wav/20]");
    // One notice for the whole load, not one for each of the 16 pads.
    EXPECT_EQ (notified, 1);
}

TEST (KitFile, VersionIsNotReadAndMissingIdentityKeepsThePadsOwn)
{
    const char* versions[] = { R"(version="1.0")", R"(version="2.0")", "" };

    for (const auto* version : versions)
    {
        SCOPED_TRACE (version);
        fixtures::TempFolder folder;
        // The pad element gives a volume and nothing else: no name, note or colour.
        const auto file = writeKit (folder.file ("k.drumkit"),
                                    juce::String ("<KovaltoKit ") + version + R"( numPads="8">)"
                                    R"(<Pad index="2" volume="0.5"/></KovaltoKit>)");
        KovaltoProcessor processor;
        processor.pads[2].name = "My Hat";
        processor.pads[2].midiNote = 77;
        processor.pads[2].colour = juce::Colour (0xff123456);
        // Not part of the pad's identity, so unlike the three values above it must fall back to
        // its default.
        processor.pads[2].decay = 1.5f;
        // With numPads at 8 the kit covers indices 0 to 7, so pad 9 lies beyond it.
        fixtures::setEverySetting (processor.pads[9], 2);
        const auto pad9Before = describePad (processor.pads[9], SampleIdentity::exactObjects);

        ASSERT_TRUE (processor.loadKit (file));

        EXPECT_EQ (processor.getNumPads(), 8);
        EXPECT_EQ (processor.pads[2].name, "My Hat");
        EXPECT_EQ (processor.pads[2].midiNote.load(), 77);
        EXPECT_EQ (processor.pads[2].colour.getARGB(), 0xff123456u);
        EXPECT_EQ (processor.pads[2].volume.load(), 0.5f);
        EXPECT_EQ (processor.pads[2].decay.load(), 0.1f) << "the other settings take the defaults";
        EXPECT_EQ (describePad (processor.pads[9], SampleIdentity::exactObjects), pad9Before)
            << "pads above numPads stay in memory untouched";
    }
}

TEST (KitFile, SavingKeepsThePathsOfSamplesThatAreAway)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    const auto kept = writeTone (folder.file ("kept.wav"));
    const auto removed = writeTone (folder.file ("removed.wav"));
    processor.loadSampleIntoPad (0, kept);
    processor.loadSampleIntoPad (1, removed);
    // Deleted after loading, so the pad still holds the audio while its path leads nowhere.
    removed.deleteFile();

    const auto file = folder.file ("kit.drumkit");
    ASSERT_TRUE (processor.saveKit (file));
    auto xml = juce::parseXML (file);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("samplePath"), kept.getFullPathName());
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("sampleRelativePath"), "kept.wav");
    // The deleted file is still the pad's sample: once it is back, the kit plays it again.
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("samplePath"), removed.getFullPathName());
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("sampleRelativePath"), "removed.wav");

    // Reopened, the pad is marked missing and the load says which file it misses.
    KovaltoProcessor reopened;
    juce::StringArray messages;
    ASSERT_TRUE (reopened.loadKit (file, nullptr, &messages));
    // The path survives although nothing is there. The message counts pads from one, so index 1 is
    // reported as Pad 2.
    EXPECT_EQ (reopened.pads[1].samplePath, removed);
    EXPECT_TRUE (reopened.pads[1].sampleMissing.load());
    EXPECT_TRUE (messages.joinIntoString ("\n").contains ("Pad 2: sample not found: " + removed.getFullPathName()))
        << messages.joinIntoString ("\n");

    // The same for a folder of layers moved away, and in the host's state.
    const auto layers = folder.file ("Snare");
    layers.createDirectory();
    writeTone (layers.getChildFile ("Snare_Soft.wav"));
    writeTone (layers.getChildFile ("Snare_Hard.wav"));
    processor.loadSampleIntoPad (2, layers);
    ASSERT_TRUE (layers.moveFileTo (folder.file ("Snare moved")));
    // The host's state goes through getStateInformation and setStateInformation instead of a kit
    // file, and has to keep the folder's path in the same way.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    KovaltoProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.pads[2].samplePath, layers);
    EXPECT_TRUE (restored.pads[2].sampleMissing.load());
}

TEST (KitFile, APadDescribedTwiceKeepsItsFirstDescriptionAndTheLoadSaysSo)
{
    fixtures::TempFolder folder;
    // The pads are out of order, so they must be matched by their index attribute and not by their
    // place in the file.
    const auto file = writeKit (folder.file ("twice.drumkit"),
                                R"(<KovaltoKit version="1.0" numPads="4"><Pad index="2" name="First" volume="0.5"/>)"
                                R"(<Pad index="0" name="Other"/><Pad index="2" name="Second" volume="0.9"/></KovaltoKit>)");
    KovaltoProcessor processor;
    juce::StringArray messages;
    ASSERT_TRUE (processor.loadKit (file, nullptr, &messages));
    EXPECT_EQ (processor.pads[2].name, "First");
    EXPECT_EQ (processor.pads[2].volume.load(), 0.5f);
    EXPECT_EQ (processor.pads[0].name, "Other");
    // Comparing the whole list also shows that the load had nothing else to report.
    EXPECT_EQ (messages, juce::StringArray ("Pad 3 (index 2) is described twice; the first description is used"));
}

TEST (KitFile, AKitMovedWithItsSamplesFindsThemThroughTheRelativePath)
{
    fixtures::TempFolder place;
    const auto original = place.file ("Original");
    const auto samples = original.getChildFile ("Samples");
    samples.createDirectory();
    const auto kick = writeTone (samples.getChildFile ("kick.wav"), 11);
    const auto layers = samples.getChildFile ("Hats");
    layers.createDirectory();
    writeTone (layers.getChildFile ("Hat_1.wav"), 12);
    writeTone (layers.getChildFile ("Hat_2.wav"), 13);

    KovaltoProcessor processor;
    processor.loadSampleIntoPad (0, kick);
    processor.loadSampleIntoPad (2, layers);
    // Saved beside the Samples folder, so that the kit and its samples can move together.
    ASSERT_TRUE (processor.saveKit (original.getChildFile ("kit.drumkit")));

    const auto moved = place.file ("Moved");
    // The absolute paths in the kit now lead nowhere, which leaves only the relative ones to find
    // the files.
    ASSERT_TRUE (original.moveFileTo (moved));

    KovaltoProcessor restored;
    ASSERT_TRUE (restored.loadKit (moved.getChildFile ("kit.drumkit")));
    EXPECT_EQ (samplesOf (restored.pads[0]), "[0..1: kick.wav/11]");
    EXPECT_EQ (samplesOf (restored.pads[2]), "[0..1: Hat_1.wav/12 Hat_2.wav/13]");
    // The pad takes the path where the file was found, not the stale one from the kit.
    EXPECT_EQ (restored.pads[0].samplePath, moved.getChildFile ("Samples/kick.wav"));
}

TEST (KitFile, AFailedSaveLeavesTheOldFileAndSaysWhy)
{
    // target sets up the obstacle and returns the path to save to. reason is the system's own
    // error text, which the message must contain.
    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File& folder)> target; // made in the test's folder
        const char* reason;
        bool unprivileged = false;
    };

    // The name of 300 letters goes beyond the 255 bytes that common file systems allow for one
    // name.
    const Case cases[] = {
        { "a folder that is not writable",
          [] (const juce::File& folder) {
              const auto locked = folder.getChildFile ("locked");
              locked.createDirectory();
              const auto file = writeKit (locked.getChildFile ("kit.drumkit"), "the previous kit");
              // Locked only after the old kit is written. Without write permission on the folder,
              // no file can be created or renamed in it.
              chmod (locked.getFullPathName().toRawUTF8(), 0555);
              return file;
          },
          "Permission denied", true },
        { "a path inside a file",
          [] (const juce::File& folder) { return writeKit (folder.getChildFile ("plain"), "x").getChildFile ("kit.drumkit"); },
          "Not a directory" },
        { "a folder that does not exist", [] (const juce::File& folder) { return folder.getChildFile ("gone/kit.drumkit"); },
          "No such file or directory" },
        { "a name too long", [] (const juce::File& folder) { return folder.getChildFile (juce::String::repeatedString ("k", 300) + ".drumkit"); },
          "File name too long" },
        { "a folder where the file would go",
          [] (const juce::File& folder) {
              folder.getChildFile ("taken.drumkit").createDirectory();
              return folder.getChildFile ("taken.drumkit");
          },
          "Is a directory" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fixtures::TempFolder folder;
        const auto file = c.target (folder.path());
        // Taken after the obstacle is set up, so the listing already includes it and any
        // difference comes from the save.
        const auto before = fixtures::listTree (folder.path());
        // Stays empty where no file exists at the path, and the comparison with the old text is
        // then skipped.
        const auto oldText = file.existsAsFile() ? file.loadFileAsString() : juce::String();

        KovaltoProcessor processor;
        auto saved = juce::Result::ok();
        bool permissionsApplied = true;
        {
            // The optional drops root for the one case that needs it, and the block gives it back
            // before the cleanup below.
            std::optional<UnprivilegedScope> unprivileged;
            if (c.unprivileged)
                permissionsApplied = unprivileged.emplace().permissionsApply();
            if (permissionsApplied)
                saved = processor.saveKit (file);
        }
        // Makes the locked folder writable again so that the temporary folder can be removed. In
        // the other cases there is no such folder and the call fails without effect.
        chmod (folder.path().getChildFile ("locked").getFullPathName().toRawUTF8(), 0755);

        if (! permissionsApplied)
            continue; // running as root without the right to drop privileges

        EXPECT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().contains (file.getFullPathName())) << saved.getErrorMessage();
        EXPECT_TRUE (saved.getErrorMessage().contains (c.reason)) << saved.getErrorMessage();
        if (oldText.isNotEmpty())
        {
            EXPECT_EQ (file.loadFileAsString(), oldText);
        }
        EXPECT_EQ (fixtures::listTree (folder.path()), before) << "a temporary file was left behind";
    }
}

// A save killed before its rename leaves its temporary file beside the kit; a later save into
// that folder removes it, and nothing that may be another save going on or someone's file.
TEST (KitFile, ASaveRemovesTheTemporaryFilesOfKilledSavesAndNothingElse)
{
    fixtures::TempFolder folder;
    const auto hourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    // Backdates the file, so that age alone would mark it as abandoned.
    const auto leftOver = [&] (const juce::String& name) {
        const auto file = writeKit (folder.file (name), "half a kit");
        file.setLastModificationTime (hourAgo);
        return file;
    };

    leftOver (".kovalto-0badf00d.saving");             // a killed save's
    const auto beingWritten = leftOver (".kovalto-1badf00d.saving");
    // Written with the current time and not backdated: its recent date is all that protects it.
    writeKit (folder.file (".kovalto-2badf00d.saving"), "a save going on now, of a version that takes no lock");
    const auto users = leftOver ("users.drumkit");
    // The link's target is old too, so a save that followed the link would take it for a leftover.
    ASSERT_TRUE (users.createSymbolicLink (folder.file (".kovalto-3badf00d.saving"), true));
    // Opening a FIFO for reading normally blocks until a writer comes, so a save that opened it
    // like a plain file would hang here.
    ASSERT_EQ (::mkfifo (folder.file (".kovalto-4badf00d.saving").getFullPathName().toRawUTF8(), 0644), 0);
    folder.file (".kovalto-5badf00d.saving").createDirectory();
    // Near misses: the first lacks the prefix, the second has a word where the hex digits go, the
    // third has a further ending and the last has no digits at all.
    for (const auto* name : { "kit.drumkit.saving", ".kovalto-notes.saving", ".kovalto-6badf00d.saving.bak", ".kovalto-.saving" })
        leftOver (name);

    // A flock belongs to the open file, not to the process, so the save below meets this lock
    // although it runs in the same process. It has to stay held until the save returns.
    const int held = ::open (beingWritten.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);

    KovaltoProcessor processor;
    ASSERT_TRUE (processor.saveKit (folder.file ("kit.drumkit")));
    ::close (held);

    // Of everything put there, only .kovalto-0badf00d.saving is gone; kit.drumkit is the new file.
    EXPECT_EQ (fixtures::listTree (folder.path()).joinIntoString (","),
               ".kovalto-.saving,.kovalto-1badf00d.saving,.kovalto-2badf00d.saving,.kovalto-3badf00d.saving,"
               ".kovalto-4badf00d.saving,.kovalto-5badf00d.saving,.kovalto-6badf00d.saving.bak,.kovalto-notes.saving,"
               "kit.drumkit,kit.drumkit.saving,users.drumkit");
    EXPECT_EQ (users.loadFileAsString(), "half a kit");
}

TEST (KitFile, ASaveReplacesTheKitAFileLinkLeadsTo)
{
    fixtures::TempFolder folder;
    const auto real = writeKit (folder.file ("real.drumkit"), "the previous kit");
    const auto link = folder.file ("link.drumkit");
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    KovaltoProcessor processor;
    processor.pads[0].name = "Saved";
    // A rename onto the link's own path would put a plain file in its place and leave the real kit
    // old; the two checks below tell these outcomes apart.
    ASSERT_TRUE (processor.saveKit (link));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (real.loadFileAsString().contains ("Saved"));
}

TEST (KitFile, FilesThatAreNotKitsChangeNothing)
{
    KovaltoProcessor stateSource;
    juce::MemoryBlock chunk;
    stateSource.getStateInformation (chunk);
    // Unpacked from its binary wrapper, so it is refused as well-formed XML of another kind and
    // not as unreadable bytes.
    const auto stateXml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize())->toString();

    // Several cases name three pads and a pad 0, so a loader that applied even part of them would
    // change the description. The doctype case has the right root and is still refused.
    const std::pair<const char*, juce::String> cases[] = {
        { "not XML", "numPads=3\nPad 0 = kick.wav" },
        { "empty", "" },
        { "state document", stateXml },
        { "other root", R"(<Drums numPads="3"><Pad index="0" name="x"/></Drums>)" },
        { "cut inside an element", R"(<KovaltoKit version="1.0" numPads="3"><Pad index="0" name="x)" },
        { "doctype", R"(<!DOCTYPE KovaltoKit [<!ENTITY n "x">]><KovaltoKit numPads="3"><Pad index="0" name="&n;"/></KovaltoKit>)" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        fixtures::TempFolder folder;
        KovaltoProcessor processor;
        int notified = 0;
        // Counts notices, because a refused load must not tell listeners that the kit changed.
        processor.onKitChanged = [&] { ++notified; };
        const auto before = describeKit (processor, SampleIdentity::exactObjects);

        EXPECT_FALSE (processor.loadKit (writeKit (folder.file ("bad.drumkit"), text)));
        EXPECT_EQ (describeKit (processor, SampleIdentity::exactObjects), before);
        EXPECT_EQ (notified, 0);
    }

    KovaltoProcessor processor;
    EXPECT_FALSE (processor.loadKit (juce::File ("/nonexistent/kit.drumkit")));
}

TEST (KitFile, Utf16KitsLoadAndBrokenUtf8IsRefused)
{
    fixtures::TempFolder folder;
    const juce::String kit (juce::CharPointer_UTF8 (R"(<KovaltoKit version="1.0" numPads="5"><Pad index="0" name="Bassdrum ÄÖ"/></KovaltoKit>)"));

    const auto utf16 = folder.file ("utf16.drumkit");
    utf16.replaceWithText (kit, true, true); // with a byte order mark, as some editors save
    KovaltoProcessor processor;
    ASSERT_TRUE (processor.loadKit (utf16));
    EXPECT_EQ (processor.pads[0].name, juce::String (juce::CharPointer_UTF8 ("Bassdrum \xc3\x84\xc3\x96")));

    auto bytes = kit.toStdString();
    // Replaces the B with a byte that cannot start a UTF-8 character, and leaves the XML around it
    // intact.
    bytes.replace (bytes.find ("Bassdrum"), 1, "\xb0"); // a lone continuation byte
    const auto broken = folder.file ("broken.drumkit");
    // Written as raw bytes, since a juce::String could not be relied on to carry the broken one.
    broken.replaceWithData (bytes.data(), bytes.size());
    KovaltoProcessor untouched;
    EXPECT_FALSE (untouched.loadKit (broken));
    // Still the default twelve pads and not the five the file asks for.
    EXPECT_EQ (untouched.getNumPads(), 12);
}
