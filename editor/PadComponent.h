#pragma once

#include "pad/LoadedSample.h"
#include "pad/SampleOverview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DrumPad;
class WaveformOverviews;

// One tile of the pad grid: shows a pad's colour, number, name, sample outline and playing flash,
// plays the pad while a (non-right) mouse button is held on it, asks for its menu on a right press, and takes audio files or folders
// dropped from the desktop. Every paint reads the pad; what stays the same between the timer's
// repaints is kept as an image, with and without the playing flash, and redrawn only when a thing
// it shows changes. A pad whose sample files are missing shows a mark, and its tooltip names the
// missing path; a pad loading in the background shows a moving bar.
class PadComponent : public juce::Component,
                     public juce::FileDragAndDropTarget,
                     public juce::TooltipClient
{
public:
    using FileDropCallback = std::function<void (int padIndex, const juce::File& file)>;

    PadComponent (DrumPad& pad, FileDropCallback onFileDropped, int padIndex);

    // Called with the pad index when the tile is pressed.
    std::function<void (int)> onSelect;

    // Called with the pad index when a (non-right) press should play the pad and when it lets
    // go; the editor plays it as a MIDI hit plays it (chokes included).
    std::function<void (int)> onHit, onRelease;

    // Called with the pad index on a right-button press: the editor shows the pad's menu.
    std::function<void (int)> onMenuRequested;

    // Set by the editor for the pad it has selected; the tile only draws it.
    bool isSelected = false;

    // Where a streamed sample's whole outline comes from, set by the editor; null: the part in
    // memory is drawn alone, at its place.
    WaveformOverviews* overviews = nullptr;

    // Set by the editor while a load for this pad runs in the background, with the share of its
    // files decoded so far; the tile only draws them.
    bool isLoading = false;
    float loadProgress = 0.0f;

    // Set by the editor: 1 just after a hit the pad played, fading to 0.
    float flashLevel = 0.0f;

    // The whole name, the note, and the sample path, marked when the pad's samples could not be
    // found.
    juce::String getTooltip() override;

    // How a tile names a MIDI note: "C1" for 36.
    static juce::String noteText (int midiNote);

    bool isPressed() const noexcept { return pressed; }
    bool isDragOver() const noexcept { return dragOver; }
    int getPadIndex() const noexcept { return padIndex; }

    // Where paint puts things, for the current size.
    struct Layout
    {
        juce::Rectangle<float> tile;       // the local bounds inset by 2
        float numberSize = 0.0f, nameSize = 0.0f;
        juce::Rectangle<float> badge;      // the pad number
        juce::Rectangle<float> note;       // the MIDI note, top right
        juce::Rectangle<float> waveform;   // the sample outline (drawn only when the pad has audio)
        juce::Rectangle<float> nameArea;   // the name sits at its bottom centre
    };
    Layout getLayout() const;

    // The parent's background picture and where the tile's top-left corner sits in it: with it
    // the tile paints opaque, so a repaint copies one image instead of the parent's pixels plus
    // the tile blended on top. A picture that does not cover the tile is refused, and moving or
    // resizing the tile drops it until the parent hands it again.
    void setBackdrop (const juce::Image& parentPicture, juce::Point<int> tileOrigin);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray& paths, int x, int y) override;
    void fileDragExit (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    // The pad's display sample as a mirrored peak outline across the area, scaled so that its
    // peak fills it; all of it from its `overview` (null: none yet) for a streamed sample.
    void drawMiniWaveform (juce::Graphics& g, juce::Rectangle<float> area, LoadedSample::Ptr sample,
                           const std::shared_ptr<const SampleOverview>& overview) const;

    static const juce::Colour selectionColour;
    static const juce::Colour miniWaveformColour;
    static const juce::Colour missingColour;

private:
    // Everything the cached layers show; a paint whose look differs redraws them.
    struct StaticLook
    {
        int width = 0, height = 0;
        float scale = 0.0f; // device pixels per tile pixel
        juce::Colour colour;
        juce::String name;
        int note = 0;
        bool pressed = false, dragOver = false, selected = false, hasSample = false, missing = false;
        LoadedSample::Ptr sample; // held, so a freed sample's address cannot pass for "unchanged"
        std::shared_ptr<const SampleOverview> overview;
        juce::Image backdrop;
        juce::Point<int> backdropOrigin;

        bool operator== (const StaticLook& other) const noexcept;
    };

    void paintStaticLayers (juce::Graphics& g, const Layout& layout, const StaticLook& look) const;
    // The text goes on top of the cached layers, drawn on every paint: it is cheap, and stays as
    // sharp and as measurable as every other text of the window.
    void paintText (juce::Graphics& g, const Layout& layout, const StaticLook& look) const;
    void paintMissingMark (juce::Graphics& g, const Layout& layout) const;
    void paintLoadingBar (juce::Graphics& g, const Layout& layout) const;
    StaticLook currentLook (float scale) const;

    DrumPad& pad;
    FileDropCallback onFileDropped;
    const int padIndex;
    bool pressed = false;
    bool dragOver = false;
    juce::Image backdrop;
    juce::Point<int> backdropOrigin;

    StaticLook cachedLook;
    juce::Image cachedLayers, cachedFlashLayers; // at cachedLook.scale device pixels per tile pixel

    // The outline of the last sample drawn, for the area it was drawn in.
    mutable juce::Path miniWaveformPath;
    mutable juce::Path miniWaveformUndrawn; // the baseline where a streamed sample's frames are not in memory
    mutable LoadedSample::Ptr miniWaveformSample;
    mutable std::shared_ptr<const SampleOverview> miniWaveformOverview;
    mutable float miniWaveformPeak = 0.0f; // its level, with the kit's gain
    mutable juce::Rectangle<float> miniWaveformArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadComponent)
};
