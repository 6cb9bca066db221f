/*
 * Packs small Hydrogen kits into .h2drumkit archives, has HydrogenArchive import them and then
 * compares the folder of kits, often as a complete listing, so that a stray file fails a test as
 * surely as a lost one. goodKit and wavBytes make the entries, writeArchive packs them, and
 * installKit plays a kit the user already has. Tests of the loaded pads call read; several that
 * are about files alone call unpack. Each test or table row works in a temporary folder of its
 * own.
 */
#include "formats/HydrogenArchive.h"
#include "formats/ImportStaging.h"
#include "support/TarFixtures.h"
#include "support/WavFixtures.h"


#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using fixtures::TarEntry;
    using Type = TarEntry::Type;

    // One instrument with one layer, which makes a single pad. The file name is relative, so
    // kick.wav has to lie beside drumkit.xml for the sample to be found.
    const juce::String drumkitXml = "<drumkit_info><name>Packed</name><instrumentList><instrument><name>Kick</name>"
                                    "<layer><filename>kick.wav</filename></layer></instrument></instrumentList></drumkit_info>";

    // The archive's file name is fixed, so a second call in the same folder replaces the first
    // archive: import each one before writing the next. The kit's name comes from the top folder
    // in the entries, not from this file name.
    juce::File writeArchive (const fixtures::TempFolder& folder, const std::vector<TarEntry>& entries)
    {
        const auto data = fixtures::makeTarGz (entries);
        const auto file = folder.file ("kit.h2drumkit");
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    // Uses a temporary folder of its own, so sample.wav does not show up in the tree a test lists.
    // Different levels give different bytes, which is how two kits with the same drumkit.xml are
    // told apart; installKit's 0.25 is a level no goodKit call uses.
    juce::MemoryBlock wavBytes (float level)
    {
        fixtures::TempFolder folder;
        const auto file = fixtures::writeWav (folder.file ("sample.wav"), fixtures::constant (1, 64, level));
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    // A kit of the archive's name that the user has installed, with samples projects point at.
    void installKit (const juce::File& kits, const juce::String& name)
    {
        const auto kit = kits.getChildFile (name);
        kit.getChildFile ("notes").createDirectory();
        kit.getChildFile ("drumkit.xml").replaceWithText (drumkitXml);
        const auto bytes = wavBytes (0.25f);
        kit.getChildFile ("kick.wav").replaceWithData (bytes.getData(), bytes.getSize());
        kit.getChildFile ("notes/README").replaceWithText ("mine");
    }

    // The kit folder has no entry of its own, so the import has to create it from the paths.
    std::vector<TarEntry> goodKit (const juce::String& name, float level)
    {
        return { { name + "/drumkit.xml", drumkitXml }, { name + "/kick.wav", {}, Type::file, wavBytes (level) } };
    }
}

TEST (HydrogenArchive, UnpacksTheKitFolderAndReadsItsDrumkit)
{
    fixtures::TempFolder folder;
    const auto kits = folder.file ("Kits");
    const auto kick = wavBytes (0.5f);
    // The /./ in the last entry must vanish: the listing below expects Packed Kit/sub/notes.txt.
    // The folder sub has no entry and has to be made on the way.
    const auto archive = writeArchive (folder, { { "Packed Kit", {}, Type::folder },
                                                 { "Packed Kit/drumkit.xml", drumkitXml },
                                                 { "Packed Kit/kick.wav", {}, Type::file, kick },
                                                 { "Packed Kit/sub/./notes.txt", "hello" } });

    const auto result = HydrogenArchive::read (archive, kits);
    ASSERT_TRUE (result.succeeded()) << result.error;
    EXPECT_TRUE (result.notices.isEmpty()) << result.notices.joinIntoString ("; ");
    EXPECT_EQ (result.kit.numPads, 1);
    // The pad must point into the final kit folder, since a path into the staging folder would be
    // dead once the import ends.
    EXPECT_EQ (result.kit.pads[0].sample.layers[0].samples[0].path, kits.getChildFile ("Packed Kit/kick.wav"));
    juce::MemoryBlock unpacked;
    kits.getChildFile ("Packed Kit/kick.wav").loadFileAsData (unpacked);
    EXPECT_EQ (unpacked, kick);
    EXPECT_EQ (fixtures::listTree (kits).joinIntoString (","),
               "Packed Kit,Packed Kit/drumkit.xml,Packed Kit/kick.wav,Packed Kit/sub,Packed Kit/sub/notes.txt");
}

TEST (HydrogenArchive, NeverTouchesAnInstalledKitOfTheSameName)
{
    fixtures::TempFolder folder;
    const auto kits = folder.file ("Kits");
    installKit (kits, "Kit");
    const auto installed = fixtures::listTreeWithHashes (kits);

    // Another kit of a taken name goes beside it, under the first free name.
    const auto other = HydrogenArchive::read (writeArchive (folder, goodKit ("Kit", 0.5f)), kits);
    ASSERT_TRUE (other.succeeded()) << other.error;
    EXPECT_EQ (other.kit.pads[0].sample.layers[0].samples[0].path, kits.getChildFile ("Kit 2/kick.wav"));
    ASSERT_EQ (other.notices.size(), 1);
    EXPECT_TRUE (other.notices[0].contains ("\"Kit 2\"")) << other.notices[0];

    // An identical archive is the kit it installed before: nothing new is written.
    const auto afterFirst = fixtures::listTreeWithHashes (kits);
    // The installed Kit, at level 0.25, still differs from this archive, so the search has to go
    // on to Kit 2, whose bytes match.
    const auto again = HydrogenArchive::read (writeArchive (folder, goodKit ("Kit", 0.5f)), kits);
    ASSERT_TRUE (again.succeeded()) << again.error;
    EXPECT_EQ (again.kit.pads[0].sample.layers[0].samples[0].path, kits.getChildFile ("Kit 2/kick.wav"));
    EXPECT_TRUE (again.notices.joinIntoString ("").contains ("used as it is")) << again.notices.joinIntoString ("; ");
    EXPECT_EQ (fixtures::listTreeWithHashes (kits), afterFirst);

    // A third kit takes the next free name; a taken name that is only a link counts as taken.
    juce::File ("/nonexistent/kovalto").createSymbolicLink (kits.getChildFile ("Kit 3"), true);
    // The link's target does not exist, so a check that follows links would take Kit 3 for free.
    // Kit and Kit 2 hold other samples (levels 0.25 and 0.5), the link occupies Kit 3, and the
    // 0.75 kit ends up in Kit 4.
    const auto third = HydrogenArchive::read (writeArchive (folder, goodKit ("Kit", 0.75f)), kits);
    ASSERT_TRUE (third.succeeded()) << third.error;
    EXPECT_EQ (third.kit.pads[0].sample.layers[0].samples[0].path, kits.getChildFile ("Kit 4/kick.wav"));

    // An installed kit holding a FIFO where the new one has a file is compared without waiting on it.
    const auto piped = kits.getChildFile ("Piped");
    piped.createDirectory();
    piped.getChildFile ("drumkit.xml").replaceWithText (drumkitXml);
    // Opening a FIFO to read normally blocks until a writer opens it, and this one gets none, so a
    // plain open would hang the test instead of failing it. drumkit.xml equals the archive's, so
    // it gives the comparison no reason to stop before kick.wav.
    ASSERT_EQ (mkfifo (piped.getChildFile ("kick.wav").getFullPathName().toRawUTF8(), 0644), 0);
    const auto besidePipe = HydrogenArchive::unpack (writeArchive (folder, goodKit ("Piped", 0.5f)), kits);
    ASSERT_TRUE (besidePipe.succeeded()) << besidePipe.error;
    EXPECT_EQ (besidePipe.kitFolder, kits.getChildFile ("Piped 2"));

    // The installed kit is as the user left it, byte for byte.
    const auto ofTheInstalledKit = [] (const juce::StringArray& listing) {
        juce::StringArray lines;
        for (const auto& line : listing)
            if (line.startsWith ("Kit/"))
                lines.add (line);
        return lines;
    };
    // This listing walks a tree that now holds the FIFO and the dangling link, so
    // listTreeWithHashes must not wait on either.
    EXPECT_EQ (ofTheInstalledKit (fixtures::listTreeWithHashes (kits)), ofTheInstalledKit (installed));
}

TEST (HydrogenArchive, SamplesTooLargeToCheckAreLeftToTheLoad)
{
    // Decoding them here would bypass the memory budget the load applies to every kit.
    fixtures::TempFolder folder;
    // One channel of 9 * 1024 * 1024 frames at 16 bits is 18 MiB, clear of the 16 MiB asserted
    // below. A sample small enough to be checked would prove nothing here.
    const auto large = fixtures::writeWav (folder.file ("large.wav"), fixtures::constant (1, 9 * 1024 * 1024, 0.25f), 44100.0, 16);
    juce::MemoryBlock bytes;
    large.loadFileAsData (bytes);
    ASSERT_GT (bytes.getSize(), (size_t) 16 * 1024 * 1024);

    const auto kits = folder.file ("Kits");
    const auto result = HydrogenArchive::unpack (writeArchive (folder, { { "Kit/drumkit.xml", drumkitXml },
                                                                         { "Kit/kick.wav", {}, Type::file, bytes } }), kits);
    ASSERT_TRUE (result.succeeded()) << result.error;
    EXPECT_EQ (kits.getChildFile ("Kit/kick.wav").getSize(), (juce::int64) bytes.getSize());
}

TEST (HydrogenArchive, AStagingFolderOfAKilledImportGoesAtTheNextImport)
{
    fixtures::TempFolder folder;
    const auto kits = folder.file ("Kits");
    // 999999999 is above the largest process number Linux hands out, so no running process can own
    // that folder.
    for (const auto* name : { ".unpacking", ".unpacking2", ".unpacking-999999999-1a2b" })
        kits.getChildFile (name).getChildFile ("Kit/kick.wav").create();
    // One of a process still running may be an import going on now.
    kits.getChildFile (".unpacking-1-0").getChildFile ("Kit/kick.wav").create();
    // An earlier version killed while it replaced a kit left the user's only copy of it here.
    kits.getChildFile (".unpacking3").getChildFile (".previous/drumkit.xml").create();

    ASSERT_TRUE (HydrogenArchive::unpack (writeArchive (folder, goodKit ("Kit", 0.5f)), kits).succeeded());
    // The three abandoned folders are gone. .unpacking-1-0 stays because process 1 is running on a
    // Unix system, and .unpacking3 stays for the .previous inside it, although its name has the
    // same form as the removed .unpacking2.
    EXPECT_EQ (fixtures::listTree (kits).joinIntoString (","),
               ".unpacking-1-0,.unpacking-1-0/Kit,.unpacking-1-0/Kit/kick.wav,"
               ".unpacking3,.unpacking3/.previous,.unpacking3/.previous/drumkit.xml,Kit,Kit/drumkit.xml,Kit/kick.wav");
}

// An import holds a lock beside its staging folder while it unpacks: another import, in any
// process, removes a staging folder only when nobody holds its lock, whatever process numbers say.
TEST (HydrogenArchive, AStagingFolderGoesOnlyWhenNobodyHoldsItsLock)
{
    fixtures::TempFolder folder;
    const auto kits = folder.file ("Kits");
    // Plays the user's own folder outside Kits, which two links made below point at. A clean-up
    // that followed them would delete from here.
    const auto mine = folder.file ("mine");
    mine.getChildFile ("kick.wav").create();

    const auto stage = [&] (const juce::String& name) { kits.getChildFile (name).getChildFile ("Kit/kick.wav").create(); };
    const auto lockFile = [&] (const juce::String& name) { kits.getChildFile (name + ".lock").create(); };

    stage (".unpacking-locked-a1");     // killed: its lock is there and free
    lockFile (".unpacking-locked-a1");
    stage (".unpacking-locked-b2");     // unpacking now, in whatever process
    lockFile (".unpacking-locked-b2");
    lockFile (".unpacking-locked-c3");  // killed after removing its folder
    stage (".unpacking-locked-d4");     // its lock removed by hand: nobody's
    stage (".unpacking-locked-e5");     // a FIFO where its lock should be: not ours to judge
    ASSERT_EQ (::mkfifo (kits.getChildFile (".unpacking-locked-e5.lock").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (mine.getChildFile ("kick.wav").createSymbolicLink (kits.getChildFile (".unpacking-locked-f6.lock"), true));
    ASSERT_TRUE (mine.createSymbolicLink (kits.getChildFile (".unpacking-locked-g7"), true));

    // An flock lock belongs to the open file, not to the process, so this descriptor conflicts
    // with one the import opens itself, and the test can play another process. Without O_CREAT the
    // open relies on lockFile having made the file already.
    const int held = ::open (kits.getChildFile (".unpacking-locked-b2.lock").getFullPathName().toRawUTF8(), O_RDWR);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);

    ASSERT_TRUE (HydrogenArchive::unpack (writeArchive (folder, goodKit ("Kit", 0.5f)), kits).succeeded());
    // Gone are the folders a1 and d4, the lock of a1 and the lone lock of c3. b2 is held, and the
    // FIFO and both links are left alone; kick.wav shows under g7 because the listing goes through
    // the link.
    EXPECT_EQ (fixtures::listTree (kits).joinIntoString (","),
               ".unpacking-locked-b2,.unpacking-locked-b2.lock,.unpacking-locked-b2/Kit,.unpacking-locked-b2/Kit/kick.wav,"
               ".unpacking-locked-e5,.unpacking-locked-e5.lock,.unpacking-locked-e5/Kit,.unpacking-locked-e5/Kit/kick.wav,"
               ".unpacking-locked-f6.lock,.unpacking-locked-g7,.unpacking-locked-g7/kick.wav,Kit,Kit/drumkit.xml,Kit/kick.wav");
    EXPECT_TRUE (mine.getChildFile ("kick.wav").existsAsFile());

    // Let go, it is an abandoned one like any other.
    ::close (held);
    // Closing the only descriptor released the lock. The kit is identical to the one just
    // installed, so this also shows that the clean-up runs when there is nothing new to write.
    ASSERT_TRUE (HydrogenArchive::unpack (writeArchive (folder, goodKit ("Kit", 0.5f)), kits).succeeded());
    EXPECT_FALSE (kits.getChildFile (".unpacking-locked-b2").exists());
    EXPECT_FALSE (kits.getChildFile (".unpacking-locked-b2.lock").exists());
}

TEST (HydrogenArchive, AnImportGoingOnInTheSameFolderIsLeftAlone)
{
    fixtures::TempFolder folder;
    const auto kits = folder.file ("Kits");
    {
        // An empty File from folder() would mean that no staging folder could be made. The braces
        // matter: going has to be destroyed, and its folder removed with it, before the listing
        // that follows them.
        const ImportStaging going (kits);
        ASSERT_NE (going.folder(), juce::File());
        going.folder().getChildFile ("Other/kick.wav").create();

        ASSERT_TRUE (HydrogenArchive::unpack (writeArchive (folder, goodKit ("Kit", 0.5f)), kits).succeeded());
        EXPECT_TRUE (going.folder().getChildFile ("Other/kick.wav").existsAsFile());
    }
    EXPECT_EQ (fixtures::listTree (kits).joinIntoString (","), "Kit,Kit/drumkit.xml,Kit/kick.wav");
}

TEST (HydrogenArchive, RefusesAnyEntryThatCouldLandOutsideAndWritesNothing)
{
    // The earlier rows are refused for their paths, links or layout, the last ones for what the
    // kit holds; those must leave no trace either. Good entries often come first, to catch an
    // import that writes as it goes. Dropping 30 characters from drumkitXml takes the 15 of its
    // last closing tag and 15 of the 17 before it, which leaves a bare "</" at the end.
    const struct
    {
        const char* what;
        std::vector<TarEntry> entries;
        const char* expected;
    } cases[] = {
        { "a ../ entry after good ones",
          { { "Kit/drumkit.xml", drumkitXml }, { "Kit/kick.wav", "x" }, { "Kit/../../escaped.txt", "x" } }, "points outside" },
        { "a ../ entry first", { { "../escaped.txt", "x" }, { "Kit/drumkit.xml", drumkitXml } }, "points outside" },
        { "a backslash ..", { { "Kit/drumkit.xml", drumkitXml }, { "Kit\\..\\..\\escaped.txt", "x" } }, "points outside" },
        { "an absolute path", { { "Kit/drumkit.xml", drumkitXml }, { "/tmp/kovalto-escaped.txt", "x" } }, "absolute path" },
        { "a symbolic link", { { "Kit/drumkit.xml", drumkitXml }, { "Kit/kick.wav", "/etc/passwd", Type::symlink } }, "is a link" },
        { "a link to a folder then a file through it",
          { { "Kit/out", "/tmp", Type::symlink }, { "Kit/out/kovalto-escaped.txt", "x" } }, "is a link" },
        { "a hard link", { { "Kit/drumkit.xml", drumkitXml }, { "Kit/kick.wav", "/etc/passwd", Type::hardlink } }, "is a link" },
        { "a folder named only with dots", { { "Kit/drumkit.xml", drumkitXml }, { "Kit/.../kick.wav", "x" } }, "only of dots" },
        { "a file named only with dots", { { "Kit/....", "x" }, { "Kit/drumkit.xml", drumkitXml } }, "only of dots" },
        { "a home folder name", { { "~/drumkit.xml", drumkitXml } }, "no name for a kit folder" },
        { "two top folders", { { "Kit/drumkit.xml", drumkitXml }, { "Other/drumkit.xml", drumkitXml } }, "more than one folder" },
        { "a hidden kit folder", { { ".Kit/drumkit.xml", drumkitXml } }, "no name for a kit folder" },
        { "a file beside the kit folder", { { "Kit/drumkit.xml", drumkitXml }, { "README", "x" } }, "outside a kit folder" },
        { "no drumkit.xml", { { "Kit/kick.wav", "x" } }, "no drumkit.xml" },
        { "nothing in it", {}, "empty" },
        { "a damaged drumkit.xml", { { "Kit/drumkit.xml", drumkitXml.dropLastCharacters (30) }, { "Kit/kick.wav", {}, Type::file, wavBytes (0.5f) } },
          "Kit/drumkit.xml: not readable XML" },
        { "an empty drumkit.xml", { { "Kit/drumkit.xml", "" }, { "Kit/kick.wav", {}, Type::file, wavBytes (0.5f) } }, "Kit/drumkit.xml" },
        { "a kit without instruments", { { "Kit/drumkit.xml", "<drumkit_info><name>Kit</name><instrumentList/></drumkit_info>" } },
          "no instruments" },
        { "samples that do not decode", { { "Kit/drumkit.xml", drumkitXml }, { "Kit/kick.wav", "RIFF this is no sound" } },
          "do not decode (tried \"Kit/kick.wav\")" },
        { "samples that are not in it", { { "Kit/drumkit.xml", drumkitXml } }, "none of the kit's 1 samples exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fixtures::TempFolder folder;
        const auto kits = folder.file ("Kits");
        installKit (kits, "Kit");

        const auto archive = writeArchive (folder, c.entries);
        // Taken after the archive is written, because that lies in the same folder. The listing
        // covers the folder above Kits too, which is where ../escaped.txt would land when resolved
        // from Kits.
        const auto afterWriting = fixtures::listTreeWithHashes (folder.path());
        const auto result = HydrogenArchive::read (archive, kits);

        EXPECT_FALSE (result.succeeded());
        EXPECT_TRUE (result.error.contains (archive.getFullPathName())) << result.error;
        EXPECT_TRUE (result.error.contains (c.expected)) << result.error;
        EXPECT_EQ (fixtures::listTreeWithHashes (folder.path()), afterWriting) << "the refused archive changed something";
        // Two rows aim at /tmp, one by absolute path and one through a linked folder, and the
        // listing of the temporary folder cannot see that place.
        EXPECT_FALSE (juce::File ("/tmp/kovalto-escaped.txt").exists());
    }
}

TEST (HydrogenArchive, DamagedArchivesAreRefusedAndLeaveNoFolderBehind)
{
    // 100000 equal letters pack into a small archive. It serves as the bomb under a limit of 50000
    // and, cut in half, as a damaged archive whose gzip start is still intact.
    const auto good = fixtures::makeTarGz ({ { "Kit/drumkit.xml", drumkitXml }, { "Kit/kick.wav", juce::String::repeatedString ("x", 100000) } });

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::int64 byteLimit;
        const char* expected;
    } cases[] = {
        { "cut in half", juce::MemoryBlock (good.getData(), good.getSize() / 2), HydrogenArchive::maxUnpackedBytes, "damaged" },
        { "not an archive", juce::MemoryBlock ("<drumkit_info/>", 15), HydrogenArchive::maxUnpackedBytes, "not a kit archive" },
        { "empty file", juce::MemoryBlock(), HydrogenArchive::maxUnpackedBytes, "not a kit archive" },
        { "a decompression bomb", good, 50000, "unpacks to more than" },
    };

    for (const auto& c : cases)
    {
        // Without an installed kit the folder Kits does not exist before the import, so even an
        // empty Kits left behind counts as a change.
        for (const bool kitInstalled : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (kitInstalled ? ", a kit of its name installed" : ""));
            fixtures::TempFolder folder;
            const auto kits = folder.file ("Kits");
            if (kitInstalled)
                installKit (kits, "Kit");
            const auto before = fixtures::listTreeWithHashes (folder.path());

            const auto result = HydrogenArchive::unpack (c.bytes.getData(), c.bytes.getSize(), kits, "input.h2drumkit", c.byteLimit);
            EXPECT_FALSE (result.succeeded());
            EXPECT_TRUE (result.error.startsWith ("input.h2drumkit: ")) << result.error;
            EXPECT_TRUE (result.error.contains (c.expected)) << result.error;
            EXPECT_EQ (fixtures::listTreeWithHashes (folder.path()), before)
                << "a refused archive leaves the folder of kits as it was (and makes none)";
        }
    }
}
