/*
 * Lists the kits found on disk and hands the clicked one to a callback. A refresh starts a worker
 * thread that fills a Search object; a 10 Hz timer watches its done flag, then joins the thread,
 * moves the results into the listings and redraws the list. The worker writes only to its own
 * Search, so the listings need no lock. At most one search exists at a time: starting another, or
 * destroying the browser, first cancels and joins the running one.
 */
#include "KitBrowser.h"

#include "Palette.h"

#include "formats/KitFolderList.h"

#include <algorithm>

namespace
{
    const juce::Colour problemColour (0xffe8875a);
}

KitBrowser::KitBrowser (juce::Array<juce::File> folders, juce::File addedFolders)
    : standardFolders (std::move (folders)), addedFoldersFile (std::move (addedFolders))
{
    titleLabel.setColour (juce::Label::textColourId, Palette::accentGreen);
    titleLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (titleLabel);

    statusLabel.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (statusLabel);

    for (auto* button : { &addFolderButton, &closeButton })
    {
        button->setColour (juce::TextButton::buttonColourId, Palette::accentBlue);
        button->setColour (juce::TextButton::textColourOffId, Palette::text);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    addFolderButton.onClick = [this] {
        // Held in a member because launchAsync returns at once: the chooser has to stay alive
        // until the user has answered.
        folderChooser = std::make_unique<juce::FileChooser> ("Add Kit Folder", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                             juce::String(), false); // in the window's colours
        folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                    [this] (const juce::FileChooser& chooser) { addFolder (chooser.getResult()); });
    };
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };

    list.setColour (juce::ListBox::backgroundColourId, Palette::background.darker (0.3f));
    list.setOutlineThickness (0);
    addAndMakeVisible (list);

    showStatus();
}

KitBrowser::~KitBrowser()
{
    // A std::thread destroyed while still joinable ends the process, so the search is joined
    // before the members go.
    stopSearch();
}

juce::Array<juce::File> KitBrowser::searchedFolders() const
{
    // The added folders are read from their file on each call, so a folder just written by
    // addFolder is searched by the refresh that follows. One that is also a standard folder is
    // searched once.
    auto folders = standardFolders;
    for (const auto& folder : KitFolderList::read (addedFoldersFile))
        folders.addIfNotAlreadyThere (folder);
    return folders;
}

void KitBrowser::refresh()
{
    stopSearch();

    search = std::make_unique<Search>();
    // The worker gets this raw pointer, which stays valid because the Search is destroyed only
    // after its thread is joined.
    auto* running = search.get();
    // The folder list is built here, on the calling thread, and the worker gets its own copy.
    running->thread = std::thread ([running, folders = searchedFolders()] {
        running->found = KitFinder::find (folders, running->cancel);
        // Set last: once the timer sees it, the results are complete.
        running->done = true;
    });

    showStatus();
    startTimerHz (10);
}

void KitBrowser::addFolder (const juce::File& folder)
{
    // A cancelled chooser gives an empty File, which is no directory, so cancelling changes
    // nothing.
    if (! folder.isDirectory())
        return;

    auto added = KitFolderList::read (addedFoldersFile);
    added.addIfNotAlreadyThere (folder);
    KitFolderList::write (addedFoldersFile, added);
    refresh();
}

void KitBrowser::stopSearch()
{
    if (search == nullptr)
        return;

    // The join blocks until the finder returns, and the flag asks it to do so early. Its results
    // are dropped and the old listings stay.
    search->cancel = true;
    search->thread.join();
    search.reset();
    stopTimer();
}

void KitBrowser::timerCallback()
{
    if (search != nullptr && search->done.load())
        showFinishedSearch();
}

void KitBrowser::waitForSearch()
{
    // Does not look at the done flag: the join in showFinishedSearch does the waiting.
    if (search != nullptr)
        showFinishedSearch();
}

void KitBrowser::showFinishedSearch()
{
    search->thread.join();
    listings = std::move (search->found);
    // Reset before showStatus, because isSearching tests this pointer and the line would still
    // read "Searching".
    search.reset();
    stopTimer();

    list.updateContent();
    // A new list with as many rows as the old one still needs drawing again.
    list.repaint();
    showStatus();
}

void KitBrowser::showStatus()
{
    if (isSearching())
        statusLabel.setText ("Searching " + juce::String (searchedFolders().size()) + " folders...", juce::dontSendNotification);
    else
    {
        // With 12 listings, one of them carrying a problem, the line reads "11 kits, 1
        // unreadable".
        const auto unreadable = std::count_if (listings.begin(), listings.end(), [] (const auto& kit) { return kit.problem.isNotEmpty(); });
        const auto readable = (int) listings.size() - (int) unreadable;
        statusLabel.setText (juce::String (readable) + (readable == 1 ? " kit" : " kits")
                                 + (unreadable > 0 ? ", " + juce::String ((int) unreadable) + " unreadable" : juce::String()),
                             juce::dontSendNotification);
    }
}

void KitBrowser::showMessage (const juce::String& message)
{
    statusLabel.setText (message, juce::dontSendNotification);
    statusLabel.setTooltip (message);
}

void KitBrowser::paint (juce::Graphics& g)
{
    g.setColour (Palette::background.darker (0.15f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (Palette::accentBlue);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 4.0f, 1.0f);
}

void KitBrowser::resized()
{
    // Full size is 400 pixels high. At 300, s is 0.75 and the row height would be 25, so its floor
    // of 26 applies.
    const float s = juce::jmax (0.6f, (float) getHeight() / 400.0f);
    auto area = getLocalBounds().reduced (6);

    auto top = area.removeFromTop (juce::jmax (22, (int) (s * 26.0f)));
    closeButton.setBounds (top.removeFromRight (juce::jmax (56, (int) (s * 64.0f))).reduced (1));
    addFolderButton.setBounds (top.removeFromRight (juce::jmax (84, (int) (s * 96.0f))).reduced (1));
    titleLabel.setBounds (top.removeFromLeft (juce::jmax (40, (int) (s * 48.0f))));
    statusLabel.setBounds (top);

    list.setRowHeight (juce::jmax (26, (int) (s * designRowHeight)));
    list.setBounds (area.withTrimmedTop (4));
}

void KitBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for rows past the last one to fill its empty space.
    if (row < 0 || row >= (int) listings.size())
        return;

    const auto& kit = listings[(size_t) row];
    if (selected)
    {
        g.setColour (Palette::accentBlue.withAlpha (0.6f));
        g.fillRect (0, 0, width, height);
    }

    const int pad = 6;
    const int half = height / 2;
    // The right column is at most 150 pixels: a 600-pixel row leaves 600 - 150 - 12 = 438 for the
    // name.
    const int right = juce::jmin (150, width / 3);

    g.setColour (Palette::text);
    g.setFont (juce::Font ((float) half * 0.8f, juce::Font::bold));
    g.drawText (kit.name, pad, 1, width - right - 2 * pad, half, juce::Justification::bottomLeft, true);

    // A kit that could not be read says why in place of its credits.
    g.setColour (kit.problem.isNotEmpty() ? problemColour : Palette::textDim);
    g.setFont (juce::Font ((float) half * 0.68f));
    g.drawText (rowDetails (row),
                pad, half, width - right - 2 * pad, half - 1, juce::Justification::topLeft, true);

    g.setColour (Palette::accentGreen);
    g.drawText (kit.format, width - right, 1, right - pad, half, juce::Justification::bottomRight, true);
    g.setColour (Palette::textDim);
    // A negative instrument count leaves the place blank.
    g.drawText (kit.instruments >= 0 ? juce::String (kit.instruments) + " instruments" : juce::String(),
                width - right, half, right - pad, half - 1, juce::Justification::topRight, true);

    g.setColour (Palette::accentBlue.withAlpha (0.4f));
    g.drawHorizontalLine (height - 1, 0.0f, (float) width);
}

juce::String KitBrowser::rowDetails (int row) const
{
    if (row < 0 || row >= (int) listings.size())
        return {};

    const auto& kit = listings[(size_t) row];
    if (kit.problem.isNotEmpty())
        return kit.problem;

    juce::StringArray details;
    if (kit.author.isNotEmpty())
        details.add (kit.author);
    if (kit.licence.isNotEmpty())
        details.add (kit.licence);

    // Kits of the same name (one kit installed twice, say) are told apart by where they are.
    const auto sharesItsName = std::count_if (listings.begin(), listings.end(), [&kit] (const auto& other) {
        return other.name.equalsIgnoreCase (kit.name);
    }) > 1;
    // The count includes the kit itself, so only a count above 1 means a namesake.
    if (sharesItsName || details.isEmpty())
        details.insert (0, kit.file.getParentDirectory().getFullPathName());

    return details.joinIntoString (" - ");
}

void KitBrowser::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    chooseRow (row);
}

void KitBrowser::chooseRow (int row)
{
    if (row >= 0 && row < (int) listings.size() && onKitChosen)
        onKitChosen (listings[(size_t) row].file);
}
