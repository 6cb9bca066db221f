/*
 * Walks folders depth first and turns the kit documents it meets into listings. find() runs one
 * Search over all the roots, so the record of visited folders and the listing limit are shared
 * between them. describe() chooses by extension how a candidate is read, and a candidate it
 * rejects is dropped. The cancel flag is looked at on entering a folder, so a folder already being
 * listed still finishes its own files.
 */
#include "KitFinder.h"

#include "DrumkitFile.h"
#include "HydrogenKitReader.h"
#include "SfzKitReader.h"

#include <set>

namespace
{
    using Listing = KitFinder::Listing;

    class Search
    {
    public:
        explicit Search (const std::atomic<bool>& stop) : cancel (stop) {}

        void folder (const juce::File& dir, int depth)
        {
            // The insert stands last so that a folder turned away for its depth is not marked as
            // seen and can still be searched when a shorter path leads to it. A link is recorded
            // under its target, which ends a loop.
            if (cancel.load() || depth > KitFinder::maxDepth || full() || ! seen.insert (dir.getLinkedTarget().getFullPathName()).second)
                return;

            // A Hydrogen kit folder is one kit: its own files are its samples.
            const auto hydrogen = dir.getChildFile ("drumkit.xml");
            if (hydrogen.existsAsFile())
            {
                add (hydrogen);
                return;
            }

            auto children = dir.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false);
            // The file system promises no order; sorting makes the order of the listings, and
            // which of them fit under the limit, repeatable.
            children.sort();

            // A folder of .sfz files is an SFZ kit folder: what lies below it is its parts.
            bool holdsSfz = false;
            for (const auto& child : children)
                if (child.existsAsFile() && child.hasFileExtension ("drumkit;h2drumkit;sfz"))
                {
                    // Set before describe() has judged the file, so even an unreadable .sfz keeps
                    // the search out of the subfolders.
                    holdsSfz = holdsSfz || child.hasFileExtension ("sfz");
                    add (child);
                }

            // A second pass, because whether to go deeper is known only once all the files here
            // have been looked at.
            if (! holdsSfz)
                for (const auto& child : children)
                    if (child.isDirectory())
                        folder (child, depth + 1);
        }

        std::vector<Listing> found;

    private:
        bool full() const { return (int) found.size() >= KitFinder::maxListings; }

        void add (const juce::File& file)
        {
            Listing listing;
            // The limit is tested first, so no further document is parsed once the list is full.
            if (! full() && KitFinder::describe (file, listing))
                found.push_back (std::move (listing));
        }

        // Held by reference so that a change made during the search is noticed; the flag must
        // outlive the search.
        const std::atomic<bool>& cancel;
        std::set<juce::String> seen; // folders already searched (links may loop)
    };
}

juce::Array<juce::File> KitFinder::standardFolders (const juce::File& home)
{
    return { home.getChildFile (".local/share/Kovalto"),
             juce::File ("/usr/share/hydrogen/data/drumkits"),
             home.getChildFile (".local/share/hydrogen/data/drumkits"),
             home.getChildFile (".hydrogen/data/drumkits") };
}

std::vector<KitFinder::Listing> KitFinder::find (const juce::Array<juce::File>& folders, const std::atomic<bool>& cancel)
{
    Search search (cancel);
    for (const auto& folder : folders)
        if (folder.isDirectory())
            search.folder (folder, 0);
    // A member is not moved by a plain return, so the move is spelled out to spare copying the
    // list.
    return std::move (search.found);
}

bool KitFinder::describe (const juce::File& file, Listing& listing)
{
    // Clears what a reused listing held before. The file and name are set even when false is
    // returned, so the result has to be checked.
    listing = {};
    listing.file = file;
    listing.name = file.getFileNameWithoutExtension();

    if (file.hasFileExtension ("drumkit"))
    {
        const auto kit = DrumkitFile::read (file, {});
        if (! kit.succeeded())
            return false;

        listing.format = "Kovalto";
        listing.instruments = kit.kit.numPads;
        return true;
    }

    if (file.hasFileExtension ("h2drumkit"))
    {
        // Accepted by its extension without being opened, so the instrument count stays -1.
        listing.format = "Hydrogen archive";
        return true;
    }

    if (file.hasFileExtension ("sfz"))
    {
        const auto kit = SfzKitReader::read (file);
        if (! kit.succeeded())
            return false;

        listing.format = "SFZ";
        listing.instruments = kit.kit.numPads;
        return true;
    }

    const auto summary = HydrogenKitReader::summarise (file);
    if (! summary.has_value())
        return false;

    listing.format = "Hydrogen";
    // The file name would be "drumkit" for every such kit, so a nameless one takes its folder's
    // name.
    listing.name = summary->name.isNotEmpty() ? summary->name : file.getParentDirectory().getFileName();
    listing.instruments = summary->instruments;
    listing.author = summary->author;
    listing.licence = summary->licence;
    return true;
}
