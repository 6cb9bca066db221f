#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// Finds the kits on the machine for the kit browser: Kovalto kits, Hydrogen kit folders and
// archives, and SFZ kits, with what each says about itself. Reads only the kit documents, never
// samples, and is meant for a background thread.
class KitFinder
{
public:
    struct Listing
    {
        juce::File file;        // what KitFileReader opens: the .drumkit, drumkit.xml, .h2drumkit or .sfz
        juce::String name;
        juce::String format;    // "Kovalto", "Hydrogen", "Hydrogen archive", "SFZ"
        int instruments = -1;   // -1: not known before the kit is opened
        juce::String author, licence;
        juce::String problem;   // why the kit could not be read, naming the file; empty when it was
    };

    // ~/.local/share/Kovalto (the factory kit and unpacked archives), Hydrogen's system and user
    // drum kit folders, in that order.
    static juce::Array<juce::File> standardFolders (const juce::File& home);

    // Every kit below the folders (to a few levels), in folder order and by name within a folder;
    // a file that fails to read is listed with its problem. Stops early, with what it found so
    // far, once `cancel` is set, within a few milliseconds whatever it is reading.
    static std::vector<Listing> find (const juce::Array<juce::File>& folders, const std::atomic<bool>& cancel);

    // What one kit says about itself, read within maxSecondsPerKit (and the size RegularFile
    // allows its kind); `problem` says why it could not be.
    static Listing describe (const juce::File& file);

    static constexpr int maxDepth = 4;
    static constexpr int maxListings = 2000;
    static constexpr double maxSecondsPerKit = 2.0;
};
