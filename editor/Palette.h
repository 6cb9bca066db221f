#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours; every panel draws with these.
struct Palette
{
    static const juce::Colour background;  // window, section boxes, header strips
    static const juce::Colour panel;       // panel backgrounds, default text-button fill
    static const juce::Colour accentBlue;  // outlines, editor buttons, switch track when off
    static const juce::Colour text;        // primary text
    static const juce::Colour textDim;     // captions and secondary titles
    static const juce::Colour accentGreen; // section titles, switch when on, product title
    static const juce::Colour textOff;     // text of what is switched off or empty: dimmed, still legible
};
