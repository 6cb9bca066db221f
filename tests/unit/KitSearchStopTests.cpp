/*
 * Destroys a KitBrowser while its search is still at work and times the destructor alone, to show
 * that closing does not wait for the folder to be read through.
 */
#include "editor/KitBrowser.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <sys/stat.h>

TEST (KitSearchStop, ClosingTheWindowWhileTheSearchMeetsAFifoAndLargeKitsTakesUnderHalfASecond)
{
    fixtures::TempFolder root;
    const auto folder = root.file ("kits");
    folder.createDirectory();
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does, so a plain open would hang the search.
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

    // The clock starts after the check that the search is running, so the setup and the 100 ms
    // wait do not count.
    const auto start = std::chrono::steady_clock::now();
    browser.reset();
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 0.5);
}
