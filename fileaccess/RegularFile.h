#pragma once

#include "RegularFileStream.h"

#include <memory>

// The one door through which Kovalto opens any file it reads: kit files, drumkit.xml, .sfz files
// and their includes, archives, samples and the kit-folder list. Strangers' kits name devices,
// FIFOs and links to them as readily as files: reading /dev/zero never ends, and opening a FIFO
// waits for a writer for ever. So the path must name a regular file once links are followed, its
// size must be within the limit for its kind, and it is read only up to the length it had when
// opened. Anything else is refused at once, without blocking, with a message naming the file.
class RegularFile
{
public:
    enum class Kind
    {
        kitDocument, // a .drumkit, a drumkit.xml, the kit-folder list
        sfzText,     // an .sfz file or a file it includes
        archive,     // an .h2drumkit
        sample,      // an audio file
        midiFile     // a MIDI file the renderer plays
    };

    // The largest file of each kind that is read; no real one comes near it.
    static juce::int64 maxBytes (Kind kind) noexcept;

    struct Opened
    {
        std::unique_ptr<RegularFileStream> stream; // null when refused
        juce::String error;                        // why, naming the file; empty on success
    };

    static Opened open (const juce::File& file, Kind kind);

    struct Contents
    {
        juce::MemoryBlock bytes;
        juce::String error; // empty on success

        bool succeeded() const noexcept { return error.isEmpty(); }
    };

    // The whole file, read in pieces, each after asking ReadCancellation.
    static Contents readWhole (const juce::File& file, Kind kind);

    // Whether `file`, after links, is a regular file. Nothing is opened.
    static bool isRegular (const juce::File& file);

    // Whether `file`, after links, is a folder. (juce::File::isDirectory() tests one bit of the
    // file's type, which sockets and block devices carry too.)
    static bool isFolder (const juce::File& file);
};
