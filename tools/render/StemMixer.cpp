/*
 * Builds the mix by summing finished stems, so a bus is copied, and an auxiliary one given its
 * gains, before being added.
 */
#include "StemMixer.h"

StemMixer::StemMixer (const MasterSection::Settings& master)
    : auxiliaryMaster { master.volume, master.pan, false, false, master.panLaw }, clipMix (master.limiterEnabled)
{
}

void StemMixer::mix (const juce::AudioBuffer<float>& outputs, juce::AudioBuffer<float>& result, int numSamples)
{
    jassert (outputs.getNumChannels() >= numOutputChannels && result.getNumChannels() >= numResultChannels);

    for (int c = 0; c < 2; ++c)
        result.clear (c, 0, numSamples);

    for (int bus = 0; bus < numBuses; ++bus)
    {
        const int stem = firstStemChannel (bus);
        for (int c = 0; c < 2; ++c)
            result.copyFrom (stem + c, 0, outputs, 2 * bus + c, 0, numSamples);

        // The main pair has been through the master already.
        if (bus > 0)
        {
            // Wraps result's own channels without copying, so the gains land in the stem itself:
            // bus 1 works on channels 4 and 5.
            juce::AudioBuffer<float> pair (result.getArrayOfWritePointers() + stem, 2, numSamples);
            busMasters[(size_t) bus].process (pair, auxiliaryMaster);
        }

        for (int c = 0; c < 2; ++c)
            result.addFrom (c, 0, result, stem + c, 0, numSamples);
    }

    // Clipping waits for the full sum: two stems at 0.7 give 1.4, held to 1.0 here, while the
    // stems keep 0.7.
    if (clipMix)
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::clip (result.getWritePointer (c), result.getReadPointer (c), -1.0f, 1.0f, numSamples);
}
