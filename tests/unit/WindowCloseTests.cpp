/*
 * Checks that destroying a KitBrowser or a BackgroundLoader in the middle of its work takes under
 * half a second. Each test writes kits that take long to read, starts the work, makes sure it is
 * still running and then times the reset() that runs the destructor. That middle check must come
 * first, since destroying an idle object is quick and would prove nothing.
 */
#include "editor/BackgroundLoader.h"
#include "editor/KitBrowser.h"
#include "formats/SfzKitReader.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <sys/stat.h>

TEST (WindowClose, WhileTheKitSearchMeetsAFifoAndLargeKitsTakesUnderHalfASecond)
{
    fixtures::TempFolder root;
    const auto folder = root.file ("kits");
    folder.createDirectory();
    // Opening a FIFO for reading normally blocks until something opens it for writing, which
    // nothing here does, so a search that simply opened this file would hang.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("a-fifo.sfz").getFullPathName().toRawUTF8(), 0600), 0);

    // Large kits, each taking a while to read whole.
    std::string regions;
    for (int i = 0; i < 90000; ++i)
        regions += "<region> key=" + std::to_string (36 + i % 24) + " sample=k" + std::to_string (i) + ".wav\n";
    for (int i = 0; i < 8; ++i)
        folder.getChildFile ("large" + juce::String (i) + ".sfz").replaceWithData (regions.data(), regions.size());

    auto browser = std::make_unique<KitBrowser> (juce::Array<juce::File> { folder }, root.file ("settings.xml"));
    browser->refresh();
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    ASSERT_TRUE (browser->isSearching()) << "the search ends before the window closes: the kits are too small to show anything";

    const auto start = std::chrono::steady_clock::now();
    browser.reset();
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 0.5);
}

TEST (WindowClose, WhileALoadReadsALargeKitTakesUnderHalfASecond)
{
    fixtures::TempFolder root;
    std::string regions;
    for (int i = 0; i < 90000; ++i)
        regions += "<region> key=" + std::to_string (36 + i % 24) + " sample=k" + std::to_string (i) + ".wav\n";
    std::string kit;
    for (int i = 0; i < 8; ++i)
    {
        const auto name = "large" + std::to_string (i) + ".sfz";
        root.file (name).replaceWithData (regions.data(), regions.size());
        kit += "#include \"" + name + "\"\n";
    }
    // One read of this kit pulls in all eight files, 720000 regions in total.
    root.file ("kit.sfz").replaceWithText (kit);

    // Declared before the loader, which captures them by reference, so they are destroyed after it
    // even when an assertion leaves the test early.
    std::atomic<bool> started { false }, finished { false };
    auto loader = std::make_unique<BackgroundLoader>();
    loader->start (BackgroundLoader::wholeKit, [&] (LoadProgress&) {
        started = true;
        SfzKitReader::read (root.file ("kit.sfz"));
        finished = true;
    });
    while (! started.load())
        std::this_thread::yield();
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    ASSERT_FALSE (finished.load()) << "the kit is read before the window closes: it is too small to show anything";

    const auto start = std::chrono::steady_clock::now();
    loader.reset();
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 0.5);
}
