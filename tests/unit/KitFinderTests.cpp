/*
 * Checks how drum kits are found on disk, how the user's own kit folders are remembered, and how a
 * chosen file becomes a kit. Most tests write small files into a temporary folder, call the static
 * functions on them and compare the result with literal text or values. The finder test flattens
 * each listing to one line, so a single comparison covers order, count and every field. The folder
 * list and the reader are also given input they must turn down without failing.
 */
#include "formats/KitFileReader.h"
#include "formats/KitFinder.h"
#include "formats/KitFolderList.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    // An unset author or licence still keeps its separators, so a kit with neither ends in " |  |
    // ". The problem is added only when there is one, which makes a sound kit's line one field
    // shorter than a broken one's.
    juce::String describe (const KitFinder::Listing& l, const juce::File& root)
    {
        return l.file.getRelativePathFrom (root) + " | " + l.name + " | " + l.format + " | " + juce::String (l.instruments)
             + " | " + l.author + " | " + l.licence + (l.problem.isNotEmpty() ? " | " + l.problem : juce::String());
    }
}

TEST (KitFinder, ListsEveryKindOfKitWithWhatItSaysAboutItself)
{
    fixtures::TempFolder root;
    const auto write = [&] (const juce::String& path, const juce::String& text) {
        root.file (path).getParentDirectory().createDirectory();
        root.file (path).replaceWithText (text);
    };
    root.file ("samples").createDirectory();
    fixtures::writeWav (root.file ("samples/k.wav"), fixtures::constant (1, 16, 0.5f));

    // No name is given inside this file, so the listing is expected to take FactoryKit from the
    // file name, while numPads supplies the 12.
    write ("Kovalto/FactoryKit/FactoryKit.drumkit", "<KovaltoKit version=\"1.0\" numPads=\"12\"/>");
    write ("Kovalto/Kits/Rock/drumkit.xml", "<drumkit_info><name>Rock Kit</name><author>Ann</author><license>CC-BY</license>"
                                            "<instrumentList><instrument/><instrument/></instrumentList></drumkit_info>");
    write ("Kovalto/Kits/Rock/sub/ignored.sfz", "<region> key=36 sample=../../../../samples/k.wav\n"); // a kit's own files
    // These bytes are no real archive, yet the expected line has no problem, only -1 for the
    // instruments: the listing must not depend on unpacking it.
    write ("Kovalto/Downloads/Jazz.h2drumkit", "archive bytes");
    write ("Sfz/kit.sfz", "<region> key=36 sample=../samples/k.wav\n<region> key=38 sample=../samples/k.wav\n");
    write ("Sfz/parts/piece.sfz", "<region> key=40 sample=k.wav\n"); // below a folder of .sfz files: its parts
    // A misspelt header keeps the file in the list with -1 instruments and the parser's message,
    // instead of dropping it.
    write ("Sfz/broken.sfz", "<regoin>\n");
    write ("Other/notes.txt", "not a kit");
    // The extension alone gets this file listed; its root element then makes it a problem entry.
    // notes.txt beside it leaves no trace.
    write ("Other/not-a-kit.drumkit", "<KovaltoState/>");

    std::atomic<bool> cancel { false };
    juce::StringArray found;
    // "Missing" is never created and must simply add nothing. Results follow the order of the
    // folders passed in, which is why Other comes after Sfz, and run by path within each folder.
    for (const auto& listing : KitFinder::find ({ root.file ("Kovalto"), root.file ("Sfz"), root.file ("Other"), root.file ("Missing") }, cancel))
        found.add (describe (listing, root.path()));

    EXPECT_EQ (found.joinIntoString ("\n"),
               "Kovalto/Downloads/Jazz.h2drumkit | Jazz | Hydrogen archive | -1 |  | \n"
               "Kovalto/FactoryKit/FactoryKit.drumkit | FactoryKit | Kovalto | 12 |  | \n"
               "Kovalto/Kits/Rock/drumkit.xml | Rock Kit | Hydrogen | 2 | Ann | CC-BY\n"
               "Sfz/broken.sfz | broken | SFZ | -1 |  |  | broken.sfz:1: unknown header <regoin>\n"
               "Sfz/kit.sfz | kit | SFZ | 2 |  | \n"
               "Other/not-a-kit.drumkit | not-a-kit | Kovalto | -1 |  |  | " + root.file ("Other/not-a-kit.drumkit").getFullPathName()
                   + " is not a Kovalto kit (its root element is \"KovaltoState\").");

    // Kovalto holds three kits, so an empty result can only come from the flag being set before
    // the search starts.
    cancel = true;
    EXPECT_TRUE (KitFinder::find ({ root.file ("Kovalto") }, cancel).empty());
}

TEST (KitFinder, TheStandardFoldersAreKovaltosThenHydrogens)
{
    // The home folder is passed in, so the result doesn't depend on who runs the test. The list is
    // expected in full whether or not the folders exist.
    const juce::File home ("/home/someone");
    juce::StringArray paths;
    for (const auto& folder : KitFinder::standardFolders (home))
        paths.add (folder.getFullPathName());

    EXPECT_EQ (paths.joinIntoString (","), "/home/someone/.local/share/Kovalto,/usr/share/hydrogen/data/drumkits,"
                                           "/home/someone/.local/share/hydrogen/data/drumkits,/home/someone/.hydrogen/data/drumkits");
}

TEST (KitFolderList, RemembersTheAddedFoldersAndSurvivesADamagedFile)
{
    fixtures::TempFolder home;
    const auto settings = KitFolderList::defaultFile (home.path());
    EXPECT_EQ (settings, home.file (".config/Kovalto/kit-folders.xml"));
    EXPECT_TRUE (KitFolderList::read (settings).isEmpty());

    // The space and the ampersand have to survive the XML round trip; an unescaped & would make
    // the file unreadable.
    const juce::Array<juce::File> folders { juce::File ("/music/kits"), juce::File ("/mnt/usb/drums & more") };
    ASSERT_TRUE (KitFolderList::write (settings, folders));
    EXPECT_EQ (KitFolderList::read (settings), folders);

    // The truncated text holds one complete Folder element, but its root is never closed, so not
    // even /a may be returned. Relative and empty paths are dropped one by one from a document
    // that is otherwise well formed.
    const std::pair<const char*, const char*> damaged[] = {
        { "truncated", "<KovaltoKitFolders><Folder path=\"/a\"/>" },
        { "another document", "<KovaltoKit numPads=\"3\"/>" },
        { "relative paths", "<KovaltoKitFolders><Folder path=\"relative/kits\"/><Folder path=\"\"/></KovaltoKitFolders>" },
    };
    for (const auto& [what, text] : damaged)
    {
        settings.replaceWithText (text);
        EXPECT_TRUE (KitFolderList::read (settings).isEmpty()) << what;
    }
}

TEST (KitFileReader, OpensEachFormatByItsNameAndKeepsTheProjectsMaster)
{
    fixtures::TempFolder folder;
    fixtures::writeWav (folder.file ("k.wav"), fixtures::constant (1, 16, 0.5f));
    folder.file ("drumkit.xml").replaceWithText ("<drumkit_info><instrumentList><instrument><name>Kick</name>"
                                                 "<filename>k.wav</filename></instrument></instrumentList></drumkit_info>");
    folder.file ("kit.sfz").replaceWithText ("<region> key=40 sample=k.wav output=2\n");

    KitDescription current;
    // The master settings belong to the project, not to the kit file, so these values must come
    // back unchanged from every read.
    current.master.volume = 0.5f;
    current.master.limiterEnabled = false;

    const struct
    {
        juce::File file;
        int firstNote;
        // The folder itself is also a kit. It holds both drumkit.xml and kit.sfz, and note 36
        // without multiOut shows that drumkit.xml is the one opened. In the .sfz, key=40 gives the
        // note and output=2 turns multiOut on.
        bool multiOut;
    } cases[] = { { folder.file ("drumkit.xml"), 36, false }, { folder.path(), 36, false }, { folder.file ("kit.sfz"), 40, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        EXPECT_TRUE (KitFileReader::isKitFile (c.file));
        const auto read = KitFileReader::read (c.file, current, folder.file ("Kits"));
        ASSERT_TRUE (read.succeeded()) << read.error;
        EXPECT_EQ (read.kit.pads[0].midiNote, c.firstNote);
        EXPECT_EQ (read.kit.master, current.master);
        EXPECT_EQ (read.kit.multiOut, c.multiOut);
    }

    EXPECT_FALSE (KitFileReader::isKitFile (folder.file ("k.wav")));
    // Reading reports the wrong kind of file by itself, so a caller that skipped isKitFile still
    // gets an error.
    EXPECT_TRUE (KitFileReader::read (folder.file ("k.wav"), current, folder.file ("Kits")).error.contains ("not a kit Kovalto opens"));
}
