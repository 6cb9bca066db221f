#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <array>

// The output layouts hosts create, with where each bus's pair then sits in the buffer, and the
// check that a pad's sound lands on exactly one pair. Shared by the processor's routing tests and
// the hosted bundles' ones.
namespace routing
{
    constexpr int numBuses = 7;
    constexpr int busOff = -1;

    struct HostLayout
    {
        const char* name;
        std::array<int, numBuses> firstChannel; // in the host's buffer, or busOff
    };

    const std::array<HostLayout, 4>& hostLayouts();

    juce::AudioProcessor::BusesLayout toBusesLayout (const HostLayout& layout);
    int numChannels (const HostLayout& layout);

    // Where a pad routed to `bus` must sound: its bus's pair when multiOut is on and the host has
    // that bus on, else the main pair.
    int expectedFirstChannel (const HostLayout& layout, bool multiOut, int bus);

    // Both channels from `first` carry more than `minimumPeak`, every other channel is exactly zero.
    ::testing::AssertionResult soundsOnlyOnPair (const juce::AudioBuffer<float>& audio, int first, float minimumPeak);
}
