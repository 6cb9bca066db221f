/*
 * Runs KitBrowser against throwaway folders of tiny generated kits. refresh and addFolder start a
 * search on another thread, so the tests call waitForSearch before they read listings or row
 * details. getListings, rowDetails and chooseRow share one row index. The settings file lies in
 * the same temporary root, apart from other tests.
 */
#include "editor/KitBrowser.h"
#include "formats/KitFolderList.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    // The author is the fixed "A" that rowDetails is expected to show further down. The name goes
    // into the markup unescaped, so it must hold no XML special characters such as & or <.
    void writeHydrogenKit (const juce::File& folder, const juce::String& name)
    {
        folder.createDirectory();
        folder.getChildFile ("drumkit.xml").replaceWithText ("<drumkit_info><name>" + name + "</name><author>A</author>"
                                                              "<instrumentList><instrument/></instrumentList></drumkit_info>");
    }
}

TEST (KitBrowser, ListsTheKitsOfItsFoldersAndOfAddedOnesOnAThreadOfItsOwn)
{
    fixtures::TempFolder root;
    writeHydrogenKit (root.file ("standard/Rock"), "Rock");
    writeHydrogenKit (root.file ("mine/Jazz"), "Jazz");
    const auto settings = root.file ("config/kit-folders.xml");

    KitBrowser browser ({ root.file ("standard") }, settings);
    browser.refresh();
    // Asked before waitForSearch: refresh has to return with the search already marked as running.
    EXPECT_TRUE (browser.isSearching());
    browser.waitForSearch();
    ASSERT_EQ (browser.getListings().size(), 1u);
    EXPECT_EQ (browser.getListings()[0].name, "Rock");
    EXPECT_EQ (browser.statusLabel.getText(), "1 kit");

    browser.addFolder (root.file ("mine"));
    browser.waitForSearch();
    ASSERT_EQ (browser.getListings().size(), 2u);
    EXPECT_EQ (browser.getListings()[1].name, "Jazz");
    // The standard folder came in through the constructor and must not be in this file.
    EXPECT_EQ (KitFolderList::read (settings), juce::Array<juce::File> { root.file ("mine") }) << "the added folder is remembered";

    juce::File chosen;
    browser.onKitChosen = [&] (const juce::File& kit) { chosen = kit; };
    browser.chooseRow (1);
    EXPECT_EQ (chosen, root.file ("mine/Jazz/drumkit.xml"));
    browser.chooseRow (5); // no such row
    EXPECT_EQ (chosen, root.file ("mine/Jazz/drumkit.xml"));
}

TEST (KitBrowser, ClosingDuringASearchStopsIt)
{
    fixtures::TempFolder root;
    // Many kits make it likely that the search is still under way when the browser is destroyed.
    for (int i = 0; i < 200; ++i)
        writeHydrogenKit (root.file ("many/Kit" + juce::String (i)), "Kit " + juce::String (i));

    auto browser = std::make_unique<KitBrowser> (juce::Array<juce::File> { root.file ("many") }, root.file ("settings.xml"));
    browser->refresh();
    browser.reset(); // joins the search thread without waiting for all of it
    SUCCEED();
}

// Two copies of one kit list as two rows that say where each is; a kit of its own name says only
// who made it.
TEST (KitBrowser, RowsThatShareANameShowTheirFolder)
{
    fixtures::TempFolder root;
    writeHydrogenKit (root.file ("standard/Rock"), "Rock");
    writeHydrogenKit (root.file ("standard/Copy of Rock"), "Rock");
    writeHydrogenKit (root.file ("standard/Jazz"), "Jazz");

    KitBrowser browser ({ root.file ("standard") }, root.file ("config/kit-folders.xml"));
    browser.refresh();
    browser.waitForSearch();
    ASSERT_EQ (browser.getListings().size(), 3u);

    // The order of the rows is not assumed: the name in the listing decides which text its row
    // must show.
    for (int row = 0; row < 3; ++row)
    {
        const auto& kit = browser.getListings()[(size_t) row];
        const auto details = browser.rowDetails (row);
        SCOPED_TRACE (kit.file.getFullPathName());
        if (kit.name == "Rock")
            EXPECT_EQ (details, kit.file.getParentDirectory().getFullPathName() + " - A");
        else
            EXPECT_EQ (details, "A");
    }
}
