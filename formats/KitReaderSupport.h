#pragma once

#include "kit/KitReadResult.h"

#include <array>
#include <functional>

// What the foreign-kit readers share: giving every pad a note of its own and the look of its
// instrument family, and reporting samples a kit names but does not have.
class KitReaderSupport
{
public:
    using FileExists = std::function<bool (const juce::File&)>;

    // Notes already given to earlier pads.
    using TakenNotes = std::array<bool, 128>;

    // `wanted` when it is a note and still free, else 36 + padIndex when free, else the first
    // free note from 36 up (wrapping): two pads on one note would leave the second unplayable.
    static int takeFreeNote (int wanted, int padIndex, TakenNotes& taken);

    // Colour and output bus of the General MIDI family of the pad's note.
    static void styleByNote (KitPadDescription& pad);

    // A kit none of whose samples exist is refused (its samples were not copied with it); one
    // missing some gets a warning naming the first few and how many.
    static void checkSamplesExist (KitReadResult& result, const juce::String& kitName, const FileExists& exists);

    // A gain factor in decibels, with silence as the quietest gain a sample may have.
    static float gainToDb (double gain);

    // A file named by a kit, relative to `folder` unless absolute; '\' separates folders too.
    static juce::File resolve (const juce::File& folder, const juce::String& path);
};
