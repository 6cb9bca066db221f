#pragma once

#include "engine/MasterSection.h"

#include <array>

// Turns one block of the processor's separate outputs (multiOut on, all seven pairs, its own
// clip off) into the full mix and one stem per bus. Each auxiliary pair gets the master volume
// and pan the main pair already got, so the stems add up to the mix; only the mix is then
// clipped, as the master's limiter would have clipped it.
class StemMixer
{
public:
    static constexpr int numBuses = 7;
    static constexpr int numOutputChannels = 2 * numBuses;   // what the processor renders
    static constexpr int numResultChannels = 2 + 2 * numBuses; // the mix pair, then each bus's stem pair

    explicit StemMixer (const MasterSection::Settings& master);

    // `outputs` holds the processor's 14 channels; frames [0, numSamples) of `result` get the
    // mix on channels 0 and 1 and the stem of bus b on channels 2 + 2b and 3 + 2b.
    void mix (const juce::AudioBuffer<float>& outputs, juce::AudioBuffer<float>& result, int numSamples);

    static int firstStemChannel (int bus) noexcept { return 2 + 2 * bus; }

private:
    MasterSection::Settings auxiliaryMaster; // the master's gains without its clip
    std::array<MasterSection, numBuses> busMasters;
    bool clipMix;
};
