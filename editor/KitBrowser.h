#pragma once

#include "formats/KitFinder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

// The kits on this machine, over the pad grid: every kit found in the standard folders and in
// the folders the user added, with its name, format, instrument count and author and licence. The
// list is searched on a thread of its own, so the window never waits for the disk; a click on a
// kit asks the window to load it.
class KitBrowser : public juce::Component, private juce::ListBoxModel, private juce::Timer
{
public:
    // `standardFolders` are always searched; the added folders are kept in `addedFoldersFile`.
    KitBrowser (juce::Array<juce::File> standardFolders, juce::File addedFoldersFile);
    ~KitBrowser() override;

    // Searches the folders again (on the browser's thread), replacing the list when done.
    void refresh();
    bool isSearching() const noexcept { return search != nullptr; }
    // Blocks until the search has finished and shows its list (for tools and tests).
    void waitForSearch();

    // Adds a folder to the searched ones, remembers it and searches again.
    void addFolder (const juce::File& folder);
    juce::Array<juce::File> searchedFolders() const;

    const std::vector<KitFinder::Listing>& getListings() const noexcept { return listings; }

    // A line under the title: how many kits were found, or why the kit just chosen did not load.
    void showMessage (const juce::String& message);

    // A row's second line: why the kit cannot be read, else its author and licence, led by its
    // folder when another listed kit has the same name (or when it names no author).
    juce::String rowDetails (int row) const;

    // What a click on a row does: passes that kit to onKitChosen.
    void chooseRow (int row);

    std::function<void (const juce::File& kit)> onKitChosen;
    std::function<void()> onClose;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label titleLabel { {}, "KITS" };
    juce::Label statusLabel;
    juce::TextButton addFolderButton { "ADD FOLDER" };
    juce::TextButton closeButton { "CLOSE" };
    juce::ListBox list { "Kits", this };

    static constexpr float designRowHeight = 34.0f;

private:
    struct Search
    {
        std::atomic<bool> cancel { false }, done { false };
        std::vector<KitFinder::Listing> found;
        std::thread thread;
    };

    int getNumRows() override { return (int) listings.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void timerCallback() override;
    void stopSearch();
    void showFinishedSearch();
    void showStatus();

    const juce::Array<juce::File> standardFolders;
    const juce::File addedFoldersFile;
    std::vector<KitFinder::Listing> listings;
    std::unique_ptr<Search> search;
    std::unique_ptr<juce::FileChooser> folderChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitBrowser)
};
