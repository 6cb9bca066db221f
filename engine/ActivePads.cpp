/*
 * Adds, removes and duplicates pads while keeping the active ones together at the front of the
 * processor's slots. Adding sets up the next slot directly. Removing and duplicating shift the
 * pads behind the change, so they edit a description of the whole kit, apply it in one go and then
 * notify the host.
 */
#include "ActivePads.h"

#include "KovaltoProcessor.h"
#include "PadDescription.h"
#include "kit/KitDescription.h"

namespace
{
    constexpr int firstDrumNote = 35, lastDrumNote = 81;
}

bool ActivePads::add (KovaltoProcessor& processor)
{
    const int index = processor.getNumPads();
    if (index >= KovaltoProcessor::maxPads)
        return false;

    // Set up before it becomes active, so the audio thread never plays what it held before.
    resetToDefaults (processor.pads[(size_t) index], index, nextFreeDrumNote (processor));
    processor.setNumPads (index + 1);
    return true;
}

bool ActivePads::remove (KovaltoProcessor& processor, int padIndex)
{
    const int count = processor.getNumPads();
    if (count <= minimum || padIndex < 0 || padIndex >= count)
        return false;

    auto kit = processor.describeKit();
    kit.pads.erase (kit.pads.begin() + padIndex);
    // A blank entry at the end keeps the list's length: removing index 1 from A B C leaves A C, a
    // blank and numPads 2.
    kit.pads.emplace_back();
    kit.numPads = count - 1;
    processor.applyKit (kit, KovaltoProcessor::FailedSamples::keepTheirPaths);
    processor.hostParameters.notifyHostOfChanges();
    return true;
}

bool ActivePads::duplicate (KovaltoProcessor& processor, int padIndex)
{
    const int count = processor.getNumPads();
    if (count >= KovaltoProcessor::maxPads || padIndex < 0 || padIndex >= count)
        return false;

    auto kit = processor.describeKit();
    auto copy = kit.pads[(size_t) padIndex];
    // The copy gets a note of its own, as the original keeps the one it has.
    copy.midiNote = nextFreeDrumNote (processor);
    kit.pads.insert (kit.pads.begin() + padIndex + 1, copy);
    // Restores the list's length after the insert.
    kit.pads.pop_back();
    kit.numPads = count + 1;
    processor.applyKit (kit, KovaltoProcessor::FailedSamples::keepTheirPaths);
    processor.hostParameters.notifyHostOfChanges();
    return true;
}

int ActivePads::nextFreeDrumNote (const KovaltoProcessor& processor)
{
    const auto isFree = [&processor] (int note) { return processor.findPadForNote (note, processor.getNumPads()) < 0; };

    // Drum notes are tried first, then the whole MIDI range: with 35 and 36 taken, the result is
    // 37.
    for (int note = firstDrumNote; note <= lastDrumNote; ++note)
        if (isFree (note))
            return note;

    for (int note = 0; note < 128; ++note)
        if (isFree (note))
            return note;

    // Reached only when all 128 notes are taken, so the new pad shares this one.
    return 36;
}

void ActivePads::resetToDefaults (DrumPad& pad, int padIndex, int midiNote)
{
    KitPadDescription fresh;
    // Appends a number counted from 1 to the default name, so index 0 ends in " 1".
    fresh.name << " " << (padIndex + 1);
    fresh.midiNote = midiNote;

    pad.clearSample();
    PadDescription::applySettings (fresh, pad);
}
