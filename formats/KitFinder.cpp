/*
 * Walks folder trees for drum kits and turns what it finds into listings. find() installs the
 * cancel scope and runs a single Search over the given folders in order; Search::folder() recurses
 * and hands kit files to describe(), which picks a reader by extension and sets its own time
 * limit. The listing limit and the set of visited folders belong to the Search, so they count
 * across the whole call, not per starting folder.
 */
#include "KitFinder.h"

#include "DrumkitFile.h"
#include "HydrogenKitReader.h"
#include "SfzKitReader.h"

#include "fileaccess/ReadCancellation.h"
#include "fileaccess/RegularFile.h"

#include <set>

namespace
{
    using Listing = KitFinder::Listing;

    class Search
    {
    public:
        void folder (const juce::File& dir, int depth)
        {
            // The insert comes last, so a folder turned away for its depth is not marked as seen
            // and can still be searched when a shorter route reaches it. A starting folder has
            // depth 0, so with maxDepth 4 a folder four levels below it is still searched and one
            // five levels below is not.
            if (ReadCancellation::stopRequested() || depth > KitFinder::maxDepth || full() || ! seen.insert (dir.getLinkedTarget().getFullPathName()).second)
                return;

            // A Hydrogen kit folder is one kit: its own files are its samples.
            const auto hydrogen = dir.getChildFile ("drumkit.xml");
            if (hydrogen.exists() && ! RegularFile::isFolder (hydrogen))
            {
                add (hydrogen);
                return;
            }

            auto children = dir.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false);
            children.sort();

            // A folder of .sfz files is an SFZ kit folder: what lies below it is its parts.
            // Whatever a kit's name is given to (a device, a FIFO, a folder) is listed with its problem.
            bool holdsSfz = false;
            for (const auto& child : children)
                if (child.hasFileExtension ("drumkit;h2drumkit;sfz"))
                {
                    holdsSfz = holdsSfz || child.hasFileExtension ("sfz");
                    add (child);
                }

            // With Kit/main.sfz and Kit/parts/kick.sfz, main.sfz is listed and kick.sfz is not.
            if (! holdsSfz)
                for (const auto& child : children)
                    if (RegularFile::isFolder (child))
                        folder (child, depth + 1);
        }

        std::vector<Listing> found;

    private:
        bool full() const { return (int) found.size() >= KitFinder::maxListings; }

        void add (const juce::File& file)
        {
            if (full())
                return;

            auto listing = KitFinder::describe (file);
            // A cancel during describe() may have cut the reading short, so that listing is
            // dropped rather than shown with a misleading problem.
            if (! ReadCancellation::stopRequested())
                found.push_back (std::move (listing));
        }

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
    const ReadCancellation::Scope scope (&cancel);
    Search search;
    for (const auto& folder : folders)
        if (RegularFile::isFolder (folder))
            search.folder (folder, 0);
    // `found` is a member, not a local, so without the move it would be copied.
    return std::move (search.found);
}

KitFinder::Listing KitFinder::describe (const juce::File& file)
{
    const ReadCancellation::Scope bound (nullptr, maxSecondsPerKit);
    Listing listing;
    listing.file = file;
    listing.name = file.getFileNameWithoutExtension();

    if (file.hasFileExtension ("drumkit"))
    {
        listing.format = "Kovalto";
        const auto kit = DrumkitFile::read (file, {});
        listing.problem = kit.error;
        listing.instruments = kit.succeeded() ? kit.kit.numPads : -1;
        return listing;
    }

    if (file.hasFileExtension ("h2drumkit"))
    {
        // Listed unopened: unpacking it is what opening it does.
        listing.format = "Hydrogen archive";
        // open() is called here just for the text of its refusal; `instruments` stays -1 either
        // way.
        if (! RegularFile::isRegular (file))
            listing.problem = RegularFile::open (file, RegularFile::Kind::archive).error;
        return listing;
    }

    if (file.hasFileExtension ("sfz"))
    {
        listing.format = "SFZ";
        const auto kit = SfzKitReader::read (file);
        listing.problem = kit.error;
        listing.instruments = kit.succeeded() ? kit.kit.numPads : -1;
        return listing;
    }

    listing.format = "Hydrogen";
    // The file name would give "drumkit" for a kit found by Search, so the folder's name is used
    // unless the summary supplies one.
    listing.name = file.getParentDirectory().getFileName();
    const auto summary = HydrogenKitReader::summarise (file, listing.problem);
    if (summary.has_value())
    {
        listing.name = summary->name.isNotEmpty() ? summary->name : listing.name;
        listing.instruments = summary->instruments;
        listing.author = summary->author;
        listing.licence = summary->licence;
    }
    return listing;
}
