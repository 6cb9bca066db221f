#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DrumPad;

// One tile of the pad grid: shows a pad's colour, number, name, sample outline and playing flash,
// plays the pad while a (non-right) mouse button is held on it, and takes audio files or folders
// dropped from the desktop. It keeps no pad data: every paint reads the pad.
class PadComponent : public juce::Component,
                     public juce::FileDragAndDropTarget
{
public:
    using FileDropCallback = std::function<void (int padIndex, const juce::File& file)>;

    PadComponent (DrumPad& pad, FileDropCallback onFileDropped, int padIndex);

    // Called with the pad index when the tile is pressed.
    std::function<void (int)> onSelect;

    // Set by the editor for the pad it has selected; the tile only draws it.
    bool isSelected = false;

    bool isPressed() const noexcept { return pressed; }
    bool isDragOver() const noexcept { return dragOver; }
    int getPadIndex() const noexcept { return padIndex; }

    // Where paint puts things, for the current size.
    struct Layout
    {
        juce::Rectangle<float> tile;       // the local bounds inset by 2
        float numberSize = 0.0f, nameSize = 0.0f;
        juce::Rectangle<float> badge;      // the pad number
        juce::Rectangle<float> waveform;   // the sample outline (drawn only when the pad has audio)
        juce::Rectangle<float> nameArea;   // the name sits at its bottom centre
    };
    Layout getLayout() const;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray& paths, int x, int y) override;
    void fileDragExit (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    // The pad's display sample as a mirrored peak outline across the area.
    void drawMiniWaveform (juce::Graphics& g, juce::Rectangle<float> area) const;

    static const juce::Colour selectionColour;
    static const juce::Colour miniWaveformColour;

private:
    DrumPad& pad;
    FileDropCallback onFileDropped;
    const int padIndex;
    bool pressed = false;
    bool dragOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadComponent)
};
