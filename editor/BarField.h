#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A bar field (juce::Slider::LinearBar) that a drag moves either way: right or up raises it,
// left or down lowers it, a pixel of either counting the same.
class BarField : public juce::Slider
{
public:
    BarField() = default;

    void mouseDrag (const juce::MouseEvent& event) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarField)
};
