/*
 * Holds a table of host output layouts and derives from it what a routing test needs. One row
 * gives the bus layout to request, the channel count of the buffer and the first channel on which
 * a pad should be heard. soundsOnlyOnPair() then checks rendered audio against that channel.
 */
#include "RoutingCases.h"

namespace routing
{
    const std::array<HostLayout, 4>& hostLayouts()
    {
        constexpr int off = busOff;
        // Enabled buses fill the buffer pair by pair without gaps, so switching one off moves the
        // later ones down: without HiHat, Toms starts at 6 instead of 8.
        static const std::array<HostLayout, 4> layouts { {
            //                       Main Kick Snare HiHat Toms Cymbals Perc
            { "all buses",         { 0,   2,   4,    6,    8,   10,     12 } },
            { "main only",         { 0,   off, off,  off,  off, off,    off } },
            { "HiHat off",         { 0,   2,   4,    off,  6,   8,      10 } },
            { "only Toms besides", { 0,   off, off,  off,  2,   off,    off } },
        } };
        return layouts;
    }

    juce::AudioProcessor::BusesLayout toBusesLayout (const HostLayout& layout)
    {
        juce::AudioProcessor::BusesLayout buses;
        // A bus that is off is still added, as disabled, because a bus is known by its position in
        // the list.
        for (const int first : layout.firstChannel)
            buses.outputBuses.add (first == busOff ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::stereo());
        return buses;
    }

    int numChannels (const HostLayout& layout)
    {
        int count = 0;
        // Each enabled bus is stereo: "HiHat off" has six of them, so 12 channels.
        for (const int first : layout.firstChannel)
            count += first == busOff ? 0 : 2;
        return count;
    }

    int expectedFirstChannel (const HostLayout& layout, bool multiOut, int bus)
    {
        // The range checks come before the array access. With "HiHat off" and multiOut on, bus 3
        // falls back to channel 0 and bus 4 gives 6.
        if (! multiOut || bus <= 0 || bus >= numBuses || layout.firstChannel[(size_t) bus] == busOff)
            return 0;
        return layout.firstChannel[(size_t) bus];
    }

    ::testing::AssertionResult soundsOnlyOnPair (const juce::AudioBuffer<float>& audio, int first, float minimumPeak)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const float peak = audio.getMagnitude (c, 0, audio.getNumSamples());
            const bool onPair = c == first || c == first + 1;

            // A peak equal to the minimum fails as well.
            if (onPair && peak <= minimumPeak)
                return ::testing::AssertionFailure() << "channel " << c << " peaks at " << peak << ", expected above " << minimumPeak;
            // Compared with exact zero, so even the faintest leak into another pair is reported.
            if (! onPair && peak != 0.0f)
                return ::testing::AssertionFailure() << "channel " << c << " sounds (peak " << peak << ") outside channels "
                                                     << first << " and " << first + 1;
        }
        return ::testing::AssertionSuccess();
    }
}
