#pragma once

#include "kit/KitDescription.h"

// A kit description as short readable text, so a test states the pads it expects in one line each.
namespace fixtures
{
    // "Kick note=36 vol=1.32 pan=-0.5 pitch=0 choke=-1 bus=1 voices=8 oneShot=1 adsr=0/0/1/0.091
    //  layers=[0-0.5: Kick-1.wav -1.9dB +0st | 0.5-1: Kick-2.wav 0dB +0st]"; sample paths relative
    // to `folder`. Numbers are rounded to three decimals.
    juce::String describe (const KitPadDescription& pad, const juce::File& folder);

    // Just the layers part of the above.
    juce::String describeLayers (const KitSampleSource& source, const juce::File& folder);
}
