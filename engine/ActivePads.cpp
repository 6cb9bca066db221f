#include "ActivePads.h"

#include "KovaltoProcessor.h"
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

bool ActivePads::remove (KovaltoProcessor& processor)
{
    const int count = processor.getNumPads();
    if (count <= minimum)
        return false;

    processor.setNumPads (count - 1);
    return true;
}

int ActivePads::nextFreeDrumNote (const KovaltoProcessor& processor)
{
    const auto isFree = [&processor] (int note) { return processor.findPadForNote (note, processor.getNumPads()) < 0; };

    for (int note = firstDrumNote; note <= lastDrumNote; ++note)
        if (isFree (note))
            return note;

    for (int note = 0; note < 128; ++note)
        if (isFree (note))
            return note;

    return 36;
}

void ActivePads::resetToDefaults (DrumPad& pad, int padIndex, int midiNote)
{
    const KitPadDescription defaults;

    pad.clearSample();
    pad.setLabel (defaults.name + " " + juce::String (padIndex + 1), juce::Colour (defaults.colour));
    pad.midiNote = midiNote;
    pad.volume = defaults.volume;
    pad.pan = defaults.pan;
    pad.pitch = defaults.pitch;
    pad.oneShot = defaults.oneShot;
    pad.chokeGroup = defaults.chokeGroup;
    pad.outputBus = defaults.outputBus;
    pad.voices = defaults.voices;
    pad.attack = defaults.attack;
    pad.decay = defaults.decay;
    pad.sustain = defaults.sustain;
    pad.release = defaults.release;
    pad.filterCutoff = defaults.filterCutoff;
    pad.filterResonance = defaults.filterResonance;
    pad.compressorEnabled = defaults.compressorEnabled;
    pad.compressorThreshold = defaults.compressorThreshold;
    pad.compressorRatio = defaults.compressorRatio;
    pad.eqEnabled = defaults.eqEnabled;
    pad.eqLowGain = defaults.eqLowGain;
    pad.eqMidGain = defaults.eqMidGain;
    pad.eqHighGain = defaults.eqHighGain;
    pad.distortionEnabled = defaults.distortionEnabled;
    pad.distortionDrive = defaults.distortionDrive;
    pad.distortionMix = defaults.distortionMix;
    pad.reverbEnabled = defaults.reverbEnabled;
    pad.reverbSize = defaults.reverbSize;
    pad.reverbDecay = defaults.reverbDecay;
}
