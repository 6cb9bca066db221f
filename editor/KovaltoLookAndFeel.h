#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The editor's look: Rajdhani for every font, the rotary knob in a blue ("knobType" = "dark") and
// an orange palette, gradient text buttons, an animated on/off switch and a faint noise texture
// for backgrounds. The editor installs one instance as the process default while it is open.
class KovaltoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KovaltoLookAndFeel();
    ~KovaltoLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    juce::Font getBoldFont (float height) const;

    // Tiles the noise texture over the area, unscaled, starting at its top-left corner.
    void drawNoiseTexture (juce::Graphics& g, juce::Rectangle<int> area) const;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;

    // The framework's button text, with a disabled button's text dimmed to the palette's colour
    // for what is off (half-transparent text would be unreadable on the button).
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;

    // A bar whose filled part is the bright one, its text dark over the fill and light over the rest.
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                          const juce::String& textToShow) override;
    bool isProgressBarOpaque (juce::ProgressBar&) override { return false; } // rounded: the header shows at its corners

    // A switch without text: the thumb moves a quarter of the remaining way on every paint, the
    // position kept in the button's "animPos" property.
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Text that grows with its control, like every other text of the window: a bar slider's value
    // and a combo box's choice.
    juce::Font getLabelFont (juce::Label& label) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    static const juce::Identifier knobTypeProperty;  // "knobType"; the value "dark" selects the blue knob
    static const juce::Identifier animPosProperty;   // "animPos", 0..1

    // Knob pictures kept for reuse, at most this many.
    static constexpr size_t maxCachedKnobs = 48;

private:
    // Everything a knob's picture depends on. Knobs mostly rest where they were, so a window
    // paint can copy them instead of stroking the arc glow again.
    struct KnobLook
    {
        int width = 0, height = 0;
        float sliderPos = 0.0f, startAngle = 0.0f, endAngle = 0.0f;
        float scale = 1.0f; // device pixels per component pixel
        bool dark = false;

        bool operator== (const KnobLook& other) const noexcept;
    };

    struct CachedKnob
    {
        KnobLook look;
        juce::Image image;
        juce::uint32 lastUse = 0;
    };

    const juce::Image& knobImageFor (const KnobLook& look);
    void paintKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                    float rotaryStartAngle, float rotaryEndAngle, bool dark) const;

    static juce::Image makeNoiseTexture();

    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr boldTypeface;
    juce::Image noiseTexture;
    std::vector<CachedKnob> knobCache;
    juce::uint32 knobUses = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaltoLookAndFeel)
};
