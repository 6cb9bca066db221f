#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Paints a component the way the screen shows it and records every glyph drawn: its text, the
// height of its font's capital letters in pixels, and its contrast with what lies under it (the
// ratio of relative luminances the accessibility guidelines use), so a test can hold the window's
// text to legibility figures.
namespace legibility
{
    struct Glyph
    {
        int glyphNumber = 0;
        float capHeight = 0.0f;   // pixels
        float contrast = 0.0f;    // 1 (none) .. 21 (black on white)
        juce::Colour colour;      // as set, before the opacity it was drawn with
        juce::Rectangle<int> bounds; // where it sits in the picture
    };

    struct Painted
    {
        juce::Image image;
        std::vector<Glyph> glyphs;
    };

    Painted paint (juce::Component& component);

    // The contrast ratio of two opaque colours.
    float contrastRatio (juce::Colour a, juce::Colour b);
}
