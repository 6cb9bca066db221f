/*
 * Checks how Hydrogen kit archives are unpacked into a folder of kits, using small gzipped tar
 * files built in memory. Good archives go through read, which unpacks and then reads the drumkit;
 * bad ones go to unpack alone. The rule behind the refusals is all or nothing: an archive with one
 * unacceptable entry, damaged data or too much content must leave the disk as it was. The tests
 * prove this by listing the folders or checking that the target does not exist.
 */
#include "formats/HydrogenArchive.h"
#include "support/TarFixtures.h"
#include "support/WavFixtures.h"


#include <gtest/gtest.h>

namespace
{
    using fixtures::TarEntry;
    using Type = TarEntry::Type;

    // The smallest kit that reads as one pad. The layer names its sample relative to the folder
    // that holds drumkit.xml.
    const juce::String drumkitXml = "<drumkit_info><name>Packed</name><instrumentList><instrument><name>Kick</name>"
                                    "<layer><filename>kick.wav</filename></layer></instrument></instrumentList></drumkit_info>";

    // Packs the entries under a fixed name, so a second call in the same folder replaces the first
    // archive.
    juce::File writeArchive (const fixtures::TempFolder& folder, const std::vector<TarEntry>& entries)
    {
        const auto data = fixtures::makeTarGz (entries);
        const auto file = folder.file ("kit.h2drumkit");
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }
}

TEST (HydrogenArchive, UnpacksTheKitFolderAndReadsItsDrumkit)
{
    fixtures::TempFolder folder;
    const auto kits = folder.file ("Kits");
    // The last entry has a "." in its path and no entry for its folder. The dot must vanish and
    // the folder sub be created, as the listing below shows.
    const auto archive = writeArchive (folder, { { "Packed Kit", {}, Type::folder },
                                                 { "Packed Kit/drumkit.xml", drumkitXml },
                                                 { "Packed Kit/kick.wav", "sample bytes" },
                                                 { "Packed Kit/sub/./notes.txt", "hello" } });

    const auto result = HydrogenArchive::read (archive, kits);
    ASSERT_TRUE (result.succeeded()) << result.error;
    EXPECT_EQ (result.kit.numPads, 1);
    // The sample path has to point at the unpacked copy, since the sampler opens it from there
    // later.
    EXPECT_EQ (result.kit.pads[0].sample.layers[0].samples[0].path, kits.getChildFile ("Packed Kit/kick.wav"));
    EXPECT_EQ (kits.getChildFile ("Packed Kit/kick.wav").loadFileAsString(), "sample bytes");
    EXPECT_EQ (fixtures::listTree (kits).joinIntoString (","),
               "Packed Kit,Packed Kit/drumkit.xml,Packed Kit/kick.wav,Packed Kit/sub,Packed Kit/sub/notes.txt");

    // Unpacking the kit again replaces it whole: nothing of the earlier copy stays.
    const auto newer = writeArchive (folder, { { "Packed Kit/drumkit.xml", drumkitXml }, { "Packed Kit/kick.wav", "newer" } });
    ASSERT_TRUE (HydrogenArchive::read (newer, kits).succeeded());
    EXPECT_EQ (fixtures::listTree (kits).joinIntoString (","), "Packed Kit,Packed Kit/drumkit.xml,Packed Kit/kick.wav");
    EXPECT_EQ (kits.getChildFile ("Packed Kit/kick.wav").loadFileAsString(), "newer");
}

TEST (HydrogenArchive, RefusesAnyEntryThatCouldLandOutsideAndWritesNothing)
{
    // Each row holds one reason to refuse and a piece of the message it must give. Several put the
    // bad entry after good ones: if entries were written as they were read, the good ones would
    // already be on disk at the refusal.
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
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fixtures::TempFolder folder;
        const auto kits = folder.file ("Kits");
        // A kit unpacked earlier has to survive a refusal, so one is put there first.
        kits.getChildFile ("Earlier Kit/drumkit.xml").create();

        const auto archive = writeArchive (folder, c.entries);
        // Taken after the archive is written, because the archive lies in the same folder. The
        // listing starts one level above Kits, so a file that climbed out through "Kit/../.."
        // would appear in it.
        const auto afterWriting = fixtures::listTree (folder.path());
        const auto result = HydrogenArchive::unpack (archive, kits);

        EXPECT_FALSE (result.succeeded());
        EXPECT_TRUE (result.error.contains (archive.getFullPathName())) << result.error;
        EXPECT_TRUE (result.error.contains (c.expected)) << result.error;
        EXPECT_EQ (fixtures::listTree (folder.path()), afterWriting) << "the refused archive wrote something";
        // An absolute path or a link to /tmp would land outside the listed folder, so that place
        // is checked by itself.
        EXPECT_FALSE (juce::File ("/tmp/kovalto-escaped.txt").exists());
    }
}

TEST (HydrogenArchive, DamagedArchivesAreRefusedAndLeaveNoFolderBehind)
{
    // The long run of one letter packs very small but unpacks to over 100000 bytes, which the size
    // limit at the end relies on.
    const auto good = fixtures::makeTarGz ({ { "Kit/drumkit.xml", drumkitXml }, { "Kit/kick.wav", juce::String::repeatedString ("x", 100000) } });

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* expected;
    } cases[] = {
        { "cut in half", juce::MemoryBlock (good.getData(), good.getSize() / 2), "damaged" },
        { "not an archive", juce::MemoryBlock ("<drumkit_info/>", 15), "not a kit archive" },
        { "empty file", juce::MemoryBlock(), "not a kit archive" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fixtures::TempFolder folder;
        const auto kits = folder.file ("Kits");

        // Data from memory has no file name, so the caller passes one for the error message to
        // begin with.
        const auto result = HydrogenArchive::unpack (c.bytes.getData(), c.bytes.getSize(), kits, "input.h2drumkit");
        EXPECT_FALSE (result.succeeded());
        EXPECT_TRUE (result.error.startsWith ("input.h2drumkit: ")) << result.error;
        EXPECT_TRUE (result.error.contains (c.expected)) << result.error;
        EXPECT_FALSE (kits.exists()) << "a refused archive leaves not even the folder of kits";
    }

    fixtures::TempFolder folder;
    const auto kits = folder.file ("Kits");
    // The same archive that was good above, now with a limit of 50000. The limit must apply to the
    // unpacked size, as the packed data is far smaller.
    const auto bomb = HydrogenArchive::unpack (good.getData(), good.getSize(), kits, "bomb.h2drumkit", 50000);
    EXPECT_TRUE (bomb.error.contains ("unpacks to more than")) << bomb.error;
    EXPECT_FALSE (kits.exists());
}
