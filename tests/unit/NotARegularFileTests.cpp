/*
 * Puts each kind of thing where a kit, a sample or an include is expected, then checks the
 * outcome, the message and the time taken. Things creates them on disk and keeps sockets open and
 * files growing until it is destroyed; CurrentKit supplies a processor with a loaded kit to
 * compare against. Loads and searches run through secondsTaken, which turns a blocked read into a
 * failed program instead of a hung one. The last test exercises RegularFile and ReadCancellation
 * directly. The code relies on POSIX calls for links, FIFOs and sockets.
 */
#include "engine/KovaltoProcessor.h"
#include "fileaccess/ReadCancellation.h"
#include "fileaccess/RegularFile.h"
#include "formats/KitFinder.h"
#include "support/KitSnapshot.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// What strangers' kits name in place of files: devices, FIFOs, folders, sockets, links to them,
// and files still being written. Every reader must refuse them at once, or read a growing file
// only as far as it reached, and leave the kit as it was.
namespace
{
    using Clock = std::chrono::steady_clock;

    // A new enumerator also has to be added by hand to nameOf, allThings and Things::make; the
    // count of listings in the kit search test depends on the set as well.
    enum class Thing { devZero, devUrandom, fifo, folder, socket, growingFile };

    // For the two devices the text is also their real path: the tests build a juce::File from it,
    // so those two strings cannot be reworded.
    const char* nameOf (Thing thing)
    {
        switch (thing)
        {
            case Thing::devZero:     return "/dev/zero";
            case Thing::devUrandom:  return "/dev/urandom";
            case Thing::fifo:        return "a FIFO";
            case Thing::folder:      return "a folder";
            case Thing::socket:      return "a socket";
            case Thing::growingFile: return "a growing file";
        }
        return "";
    }

    constexpr Thing allThings[] = { Thing::devZero, Thing::devUrandom, Thing::fifo, Thing::folder, Thing::socket, Thing::growingFile };

    // A file that another thread keeps appending zeros to until the object goes.
    class GrowingFile
    {
    public:
        // Returns only once the file has bytes in it, so a reader never meets it empty. The writer
        // thread holds `this`, so the object must stay at one address for its whole life.
        explicit GrowingFile (const juce::File& file)
        {
            std::FILE* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
            writer = std::thread ([this, out] {
                const std::vector<char> zeros (4096, 0);
                while (! stop.load() && out != nullptr)
                {
                    // stdio buffers writes, so the flush is what makes the size on disk grow. With
                    // the pause of 1 ms, 4096 bytes a round come to at most about 4 MB a second.
                    std::fwrite (zeros.data(), 1, zeros.size(), out);
                    std::fflush (out);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                if (out != nullptr)
                    std::fclose (out);
            });
            while (file.getSize() == 0)
                std::this_thread::yield();
        }

        // The flag has to be set before the join, or the loop would not end. Without the join,
        // destroying a thread that is still joinable would terminate the program.
        ~GrowingFile()
        {
            stop = true;
            writer.join();
        }

    private:
        std::atomic<bool> stop { false };
        std::thread writer;
    };

    // The things, made on demand at the paths a case names them by.
    class Things
    {
    public:
        // `thing` at `path`; a device is linked to, as a kit's own folder cannot hold one.
        void make (Thing thing, const juce::File& path)
        {
            const auto where = path.getFullPathName().toStdString();
            // A failed ASSERT only leaves this function, so the calling test carries on with the
            // thing not made.
            switch (thing)
            {
                case Thing::devZero:    ASSERT_EQ (::symlink ("/dev/zero", where.c_str()), 0); break;
                case Thing::devUrandom: ASSERT_EQ (::symlink ("/dev/urandom", where.c_str()), 0); break;
                case Thing::fifo:       ASSERT_EQ (::mkfifo (where.c_str(), 0600), 0); break;
                case Thing::folder:     ASSERT_TRUE (path.createDirectory()); break;
                case Thing::socket:     makeSocket (where); break;
                case Thing::growingFile: growing.push_back (std::make_unique<GrowingFile> (path)); break;
            }
        }

        // Either the thing itself at `path`, or a link there to the thing made beside it.
        void make (Thing thing, const juce::File& path, bool throughALink)
        {
            if (! throughALink)
                return make (thing, path);

            // For kit.sfz the thing is made at kit.sfz.target and kit.sfz links to it. A device is
            // itself made as a link, so here it is reached through two: kit.sfz, then
            // kit.sfz.target, then /dev/zero.
            const auto target = path.getSiblingFile (path.getFileName() + ".target");
            make (thing, target);
            ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
        }

        // Closing a Unix socket does not remove its name from the file system; that entry stays in
        // the folder it was made in.
        ~Things()
        {
            for (const int fd : sockets)
                ::close (fd);
        }

    private:
        void makeSocket (const std::string& where)
        {
            const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE (fd, 0);
            // Stored before the checks that follow, so the descriptor is closed by the destructor
            // even if one of them fails.
            sockets.push_back (fd);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // sun_path is a short fixed array, so a deeply nested temporary folder would fail
            // here. The strict comparison leaves room for a final zero, which the zeroed address
            // already holds.
            ASSERT_LT (where.size(), sizeof (address.sun_path));
            std::copy (where.begin(), where.end(), address.sun_path);
            ASSERT_EQ (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
            ASSERT_EQ (::listen (fd, 1), 0);
        }

        // Held by pointer because GrowingFile can be neither copied nor moved, and its thread
        // refers to its address while this vector grows.
        std::vector<std::unique_ptr<GrowingFile>> growing;
        std::vector<int> sockets;
    };

    // Runs `work` on a thread of its own and gives up waiting after `seconds`: a reader blocked
    // for ever on a FIFO cannot be stopped, so the program ends there rather than hang.
    double secondsTaken (const std::function<void()>& work, double seconds)
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        const auto start = Clock::now();

        std::thread runner ([&] {
            work();
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
            finished.notify_one();
        });

        std::unique_lock<std::mutex> lock (mutex);
        // The predicate covers work that finished before the wait began, whose notification would
        // otherwise be missed, as well as spurious wake-ups.
        if (! finished.wait_for (lock, std::chrono::duration<double> (seconds * 10.0), [&] { return done; }))
        {
            std::fprintf (stderr, "a read did not return within %.0f s: it blocks\n", seconds * 10.0);
            // Returning is not possible here: the runner still uses this function's locals by
            // reference, and joining it would block too. _Exit ends the process without running
            // destructors.
            std::_Exit (1);
        }
        lock.unlock();
        runner.join();
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    constexpr double allowedSeconds = 1.0;

    // A processor holding a kit of two sounding pads, from a .drumkit beside the kit under test.
    struct CurrentKit
    {
        fixtures::TempFolder folder;
        KovaltoProcessor processor;
        juce::File goodSample;

        CurrentKit()
        {
            processor.prepareToPlay (44100.0, 128);
            goodSample = fixtures::writeWav (folder.file ("good.wav"), fixtures::constant (1, 300, 0.5f));
            processor.loadSampleIntoPad (0, goodSample);
            processor.loadSampleIntoPad (1, fixtures::writeWav (folder.file ("snare.wav"), fixtures::constant (1, 200, 0.25f)));
        }

        juce::String snapshot() const { return fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects); }
    };

    // One way of leading the kit loader to a bad file. Either the bad file is the kit itself,
    // under a name with the extension that reader handles, or a kit is written that refers to it.
    struct Reader
    {
        const char* what;
        juce::String badName; // what the thing is named; "" where any path is taken (an absolute path in the kit)
        // Loads a kit in which `bad` stands where the reader expects a file; the path loaded.
        std::function<juce::File (CurrentKit&, const juce::File& bad)> kitNaming;
    };

    const Reader kitReaders[] = {
        { "a .drumkit kit file", "kit.drumkit", [] (CurrentKit&, const juce::File& bad) { return bad; } },
        { "an .sfz kit file", "kit.sfz", [] (CurrentKit&, const juce::File& bad) { return bad; } },
        { "a drumkit.xml", "drumkit.xml", [] (CurrentKit&, const juce::File& bad) { return bad; } },
        { "an .h2drumkit archive", "kit.h2drumkit", [] (CurrentKit&, const juce::File& bad) { return bad; } },
        { "an SFZ include", "",
          [] (CurrentKit& current, const juce::File& bad) {
              const auto kit = bad.getSiblingFile ("includes.sfz");
              // The region before the include is valid and names a good sample, so a loader that
              // kept what it had parsed so far would change the pads and fail the snapshot
              // comparison.
              kit.replaceWithText ("<region> key=36 sample=" + current.goodSample.getFullPathName() + "\n#include \""
                                   + bad.getFullPathName() + "\"\n");
              return kit;
          } },
    };
}

TEST (NotARegularFile, EveryKitReaderRefusesItAtOnceNamingTheFileAndKeepsTheKit)
{
    for (const auto& reader : kitReaders)
        for (const auto thing : allThings)
            for (const bool throughALink : { false, true })
            {
                SCOPED_TRACE (juce::String (reader.what) + " that is " + (throughALink ? "a link to " : "") + nameOf (thing));
                CurrentKit current;
                // Declared after CurrentKit, so it is destroyed first: the writer threads stop and
                // the sockets close before the temporary folder goes.
                Things things;
                const auto caseFolder = current.folder.file ("case");
                caseFolder.createDirectory();

                const bool anyPath = reader.badName.isEmpty() && ! throughALink && (thing == Thing::devZero || thing == Thing::devUrandom);
                const auto bad = anyPath ? juce::File (nameOf (thing))
                                         : caseFolder.getChildFile (reader.badName.isNotEmpty() ? reader.badName : "bad-file");
                if (! anyPath)
                    things.make (thing, bad, throughALink);

                const auto kit = reader.kitNaming (current, bad);
                const auto before = current.snapshot();
                juce::StringArray messages;
                // Starts as true so that the EXPECT_FALSE below passes only if loadKit really
                // returned false.
                bool loaded = true;

                // secondsTaken joins its thread before returning, so `loaded` and `messages` can
                // be read afterwards without a lock.
                const auto seconds = secondsTaken ([&] { loaded = current.processor.loadKit (kit, nullptr, &messages); }, allowedSeconds);

                EXPECT_LT (seconds, allowedSeconds);
                EXPECT_FALSE (loaded);
                EXPECT_EQ (current.snapshot(), before);
                ASSERT_EQ (messages.size(), 1);
                // A growing file is a regular file, so it is refused for its content, with a
                // different message.
                if (thing != Thing::growingFile)
                    EXPECT_TRUE (messages[0].contains (bad.getFullPathName() + " is not a regular file")) << messages[0];
            }
}

TEST (NotARegularFile, ASampleNamedByAKitOrAStateIsLeftOutAtOnceAndTheRestLoads)
{
    for (const auto thing : allThings)
        for (const bool throughALink : { false, true })
            for (const bool fromAState : { false, true })
            {
                SCOPED_TRACE (juce::String (fromAState ? "a state's sample path" : "a Hydrogen layer file") + " that is "
                              + (throughALink ? "a link to " : "") + nameOf (thing));
                CurrentKit current;
                Things things;
                const auto bad = throughALink || (thing != Thing::devZero && thing != Thing::devUrandom)
                                   ? current.folder.file ("bad.wav")
                                   : juce::File (nameOf (thing));
                // A device named directly already exists outside the temporary folder, so only
                // paths inside it have to be made.
                if (bad.isAChildOf (current.folder.path()))
                    things.make (thing, bad, throughALink);

                const auto kitFolder = current.folder.file ("hydrogen");
                kitFolder.createDirectory();
                const auto layer = [] (const juce::File& file) {
                    return "<layer><filename>" + file.getFullPathName() + "</filename><min>0</min><max>1</max></layer>";
                };
                kitFolder.getChildFile ("drumkit.xml")
                    .replaceWithText ("<drumkit_info><name>K</name><instrumentList>"
                                      "<instrument><name>Kick</name>" + layer (current.goodSample) + "</instrument>"
                                      "<instrument><name>Snare</name>" + layer (bad) + "</instrument>"
                                      "</instrumentList></drumkit_info>");

                // The state names the same two files as the Hydrogen kit, good on pad 0 and bad on
                // pad 1, so the checks on the pads serve both routes.
                const auto state = fixtures::chunkFromText ("<KovaltoState numPads=\"12\"><Pad index=\"0\" samplePath=\""
                                                            + current.goodSample.getFullPathName() + "\"/><Pad index=\"1\" samplePath=\""
                                                            + bad.getFullPathName() + "\"/></KovaltoState>");

                juce::StringArray messages;
                const auto seconds = secondsTaken ([&] {
                    // setStateInformation returns nothing and takes no message list, so this route
                    // is judged by the pads alone.
                    if (fromAState)
                        current.processor.setStateInformation (state.getData(), (int) state.getSize());
                    else
                        EXPECT_TRUE (current.processor.loadKit (kitFolder.getChildFile ("drumkit.xml"), nullptr, &messages));
                }, allowedSeconds);

                // A growing file is a file, though not audio: only the others are named missing unread.
                if (! fromAState && thing != Thing::growingFile)
                    EXPECT_TRUE (messages.joinIntoString ("\n").contains ("samples are missing: " + bad.getFileName())) << messages.joinIntoString ("\n");

                EXPECT_LT (seconds, allowedSeconds);
                EXPECT_NE (current.processor.pads[0].getSampleSet(), nullptr) << "the good sample still loads";
                // This holds for the growing file too: it can be opened, but its zeros are not
                // audio.
                EXPECT_TRUE (current.processor.pads[1].getSampleSource().missing) << "the bad one is named missing";
                if (fromAState)
                    EXPECT_EQ (current.processor.pads[1].getSamplePath(), bad) << "the state keeps its path";
            }
}

TEST (NotARegularFile, TheKitSearchListsEachWithItsProblem)
{
    fixtures::TempFolder root;
    Things things;
    int made = 0;

    for (const auto thing : allThings)
        for (const bool throughALink : { false, true })
            for (const juce::String name : { "kit.sfz", "kit.drumkit", "kit.h2drumkit", "hydrogen/drumkit.xml" })
            {
                // Each combination gets a numbered folder of its own: 6 things * 2 ways * 4 names
                // make 48, so no two kits share a folder.
                const auto folder = root.file (juce::String (made++));
                const auto path = folder.getChildFile (name);
                // For hydrogen/drumkit.xml this creates the inner folder as well, so that kit lies
                // one level below the folder searched.
                path.getParentDirectory().createDirectory();
                things.make (thing, path, throughALink);
            }

    std::atomic<bool> cancel { false };
    std::vector<KitFinder::Listing> found;
    const auto seconds = secondsTaken ([&] {
        juce::Array<juce::File> folders;
        for (int i = 0; i < made; ++i)
            folders.add (root.file (juce::String (i)));
        found = KitFinder::find (folders, cancel);
    }, allowedSeconds);

    EXPECT_LT (seconds, allowedSeconds);

    int regular = 0;
    for (const auto& listing : found)
    {
        SCOPED_TRACE (listing.file.getFullPathName());
        // A link to a growing file has to count as regular here, or the total of 8 below would
        // come out as 4.
        if (RegularFile::isRegular (listing.file))
        {
            // Both sides are booleans: an archive must have no problem, and the other three names
            // must have one, since a file of zeros is no kit.
            ++regular;
            // An archive is listed unopened: unpacking it is what opening it does.
            EXPECT_EQ (listing.problem.isEmpty(), listing.file.hasFileExtension ("h2drumkit")) << listing.problem;
        }
        else
        {
            // The message must name the path as listed, which for a link is the link and not its
            // target.
            EXPECT_EQ (listing.problem, listing.file.getFullPathName() + " is not a regular file");
        }
    }

    // A folder named drumkit.xml is a folder to search, not a kit; every other thing is listed.
    juce::StringArray listed;
    for (const auto& listing : found)
        listed.add (listing.file.getRelativePathFrom (root.path()));
    // The two left out are the folder named drumkit.xml and the link to such a folder, so 48 made
    // give 46 listed.
    EXPECT_EQ (listed.size(), made - 2) << listed.joinIntoString (" ");
    EXPECT_EQ (regular, 2 * 4) << "the growing files";
}

TEST (RegularFile, AFileIsReadOnlyAsFarAsItReachedWhenOpenedAndEveryReadStopsOnRequest)
{
    fixtures::TempFolder folder;
    const auto file = folder.file ("text.sfz");
    file.replaceWithText ("0123456789");

    auto opened = RegularFile::open (file, RegularFile::Kind::sfzText);
    // An ASSERT, because the stream is dereferenced below.
    ASSERT_NE (opened.stream, nullptr) << opened.error;
    // The length is fixed at opening, so the read still returns the first 10 bytes and nothing of
    // the appended text.
    file.appendText ("more written after opening");
    EXPECT_EQ (opened.stream->readEntireStreamAsString(), "0123456789");

    const auto big = folder.file ("big.sfz");
    // One byte over the limit for SFZ text. The limit depends on the kind: the same file is
    // accepted below as a kit document.
    ASSERT_TRUE (big.replaceWithData (std::string ((size_t) RegularFile::maxBytes (RegularFile::Kind::sfzText) + 1, ' ').data(),
                                      (size_t) RegularFile::maxBytes (RegularFile::Kind::sfzText) + 1));
    EXPECT_TRUE (RegularFile::readWhole (big, RegularFile::Kind::sfzText).error.contains ("is larger than 8 MB"));
    EXPECT_TRUE (RegularFile::readWhole (big, RegularFile::Kind::kitDocument).succeeded());

    EXPECT_EQ (RegularFile::readWhole (folder.file ("gone.sfz"), RegularFile::Kind::sfzText).error,
               folder.file ("gone.sfz").getFullPathName() + ": no such file");

    // The flag is set before the read starts. readWhole is not handed it; the Scope is what makes
    // it known. The same file and kind were read successfully above, so only the flag can account
    // for the error.
    std::atomic<bool> stop { true };
    const ReadCancellation::Scope scope (&stop);
    const auto cancelled = RegularFile::readWhole (big, RegularFile::Kind::kitDocument);
    EXPECT_EQ (cancelled.error, big.getFullPathName() + ": the read was called off");
}
