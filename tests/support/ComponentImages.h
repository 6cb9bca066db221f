#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Painting components into images and making mouse events for them, without a window.
namespace images
{
    // The component (and its children) painted into a transparent ARGB image of its size.
    juce::Image paint (juce::Component& component);

    // A press or release at the component's centre with the given buttons held.
    juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys buttons);

    // The left button, pressed at the centre, held and moved by `offset`.
    juce::MouseEvent dragEvent (juce::Component& component, juce::Point<float> offset);

    // Same size and every pixel identical.
    bool samePixels (const juce::Image& a, const juce::Image& b);

    // The colour's channels each within `tolerance` of the expected colour.
    bool near (juce::Colour actual, juce::Colour expected, int tolerance);

    // Counts the repaints a component asks for (a cached image hears of every one, even without a
    // window on the screen). Give it to the component with setCachedComponentImage, which owns it.
    struct RepaintCounter : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++repaints; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return true; }
        void releaseResources() override {}
        int repaints = 0;
    };
}
