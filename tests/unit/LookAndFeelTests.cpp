/*
 * Checks the look-and-feel by calling its drawing and font methods directly and examining the
 * pixels, fonts or stored properties they leave behind. Drawing goes into off-screen images, so no
 * window is opened. Some methods carry state from one call to the next: the switch moves a step
 * with each paint, and knob pictures are kept for reuse. Those tests therefore depend on the order
 * of their paints, or compare a used look-and-feel with a new one.
 */
#include "editor/KovaltoLookAndFeel.h"
#include "editor/Palette.h"

#include "support/ComponentImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The image reaches from the origin to the area's right and bottom edges, so pixel coordinates
    // are the same as the area's and any margin before it can be checked too. It starts out
    // transparent, leaving nothing but the texture in it.
    juce::Image noiseOver (const KovaltoLookAndFeel& lookAndFeel, juce::Rectangle<int> area)
    {
        juce::Image image (juce::Image::ARGB, area.getRight(), area.getBottom(), true);
        juce::Graphics g (image);
        lookAndFeel.drawNoiseTexture (g, area);
        return image;
    }

    // The animation position is stored on the button, not in the look-and-feel. A property that
    // was never set also reads as 0.
    float animPos (juce::ToggleButton& button)
    {
        return (float) button.getProperties()[KovaltoLookAndFeel::animPosProperty];
    }

    // The picture is thrown away; what matters is that every paint moves the animation on by one
    // step. The button needs a size first, because the image takes its dimensions from it.
    void paintSwitch (KovaltoLookAndFeel& lookAndFeel, juce::ToggleButton& button)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        lookAndFeel.drawToggleButton (g, button, false, false);
    }
}

TEST (LookAndFeel, FontsAreTheEmbeddedRajdhaniFaces)
{
    KovaltoLookAndFeel lookAndFeel;

    struct Case { juce::Font font; const char* style; };
    // Bold italic is expected to give the plain Bold face, so the italic flag must not lead to
    // another typeface.
    for (const auto& c : { Case { juce::Font (14.0f), "Regular" },
                           Case { juce::Font (14.0f, juce::Font::bold), "Bold" },
                           Case { juce::Font (14.0f, juce::Font::bold | juce::Font::italic), "Bold" },
                           Case { lookAndFeel.getBoldFont (25.0f), "Bold" } })
    {
        auto typeface = lookAndFeel.getTypefaceForFont (c.font);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Rajdhani");
        EXPECT_EQ (typeface->getStyle(), c.style);
    }

    EXPECT_FLOAT_EQ (lookAndFeel.getBoldFont (25.0f).getHeight(), 25.0f);
    // Asks the font itself for its typeface while this look-and-feel is not the default, so the
    // font has to carry the face with it.
    EXPECT_EQ (lookAndFeel.getBoldFont (25.0f).getTypefacePtr()->getStyle(), "Bold");
}

TEST (LookAndFeel, AsTheDefaultItGivesEveryPlainFontRajdhani)
{
    KovaltoLookAndFeel lookAndFeel;
    // From here on JUCE asks this object for the typeface of a plain font, so both typefaces must
    // be fetched before the default is put back.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    const auto plain = juce::Font (13.0f).getTypefacePtr();
    const auto bold = juce::Font (13.0f, juce::Font::bold).getTypefacePtr();

    // Restored before the checks and before the local object goes out of scope, since later tests
    // must not reach a default that no longer exists.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    EXPECT_EQ (plain->getName(), "Rajdhani");
    EXPECT_EQ (plain->getStyle(), "Regular");
    EXPECT_EQ (bold->getStyle(), "Bold");
}

TEST (LookAndFeel, SetsThePaletteColours)
{
    KovaltoLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), Palette::background);
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), Palette::text);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId), Palette::panel);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOffId), Palette::text);
}

TEST (LookAndFeel, NoiseTextureIsTheSameFaintCrossHatchEveryTime)
{
    // Two separate objects must agree on every pixel, so the noise cannot depend on which object
    // made it or on how often noise was made before.
    KovaltoLookAndFeel first, second;
    const auto a = noiseOver (first, { 0, 0, 256, 256 });
    const auto b = noiseOver (second, { 0, 0, 256, 256 });

    int distinctAlphas = 0;
    std::array<bool, 256> seen {};

    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const auto pixel = a.getPixelAt (x, y);
            ASSERT_EQ (pixel.getARGB(), b.getPixelAt (x, y).getARGB()) << x << "," << y;

            // White noise below alpha 0.09; the hatch lines carry at least 0.03.
            ASSERT_LT (pixel.getFloatAlpha(), 0.09f + 0.005f);
            // Selects both sets of diagonals, four pixels apart. A negative difference works as
            // well, since -4 % 4 is 0 in C++.
            if ((x + y) % 4 == 0 || (x - y) % 4 == 0)
            {
                ASSERT_GT (pixel.getFloatAlpha(), 0.03f - 0.005f) << x << "," << y;
            }
            // Fully transparent pixels carry no colour to test, so only visible ones have to be
            // close to white.
            if (pixel.getAlpha() > 0)
            {
                ASSERT_GT (pixel.getRed(), 200);
            }

            if (! seen[pixel.getAlpha()])
            {
                seen[pixel.getAlpha()] = true;
                ++distinctAlphas;
            }
        }

    EXPECT_GT (distinctAlphas, 10); // random noise, not a flat tint
}

TEST (LookAndFeel, NoiseTextureTilesFromTheAreaCorner)
{
    KovaltoLookAndFeel lookAndFeel;
    const auto single = noiseOver (lookAndFeel, { 0, 0, 256, 256 });
    // Tiles are 256 pixels wide and high, so the second column shows 44 pixels of its tile and the
    // second row 24.
    const auto tiled = noiseOver (lookAndFeel, { 10, 20, 300, 280 }); // right and bottom tiles clipped

    for (const auto& [x, y] : { std::pair { 0, 0 }, { 37, 200 }, { 255, 255 }, { 3, 17 } })
    {
        EXPECT_EQ (tiled.getPixelAt (10 + x, 20 + y).getARGB(), single.getPixelAt (x, y).getARGB());
        // Only points that fall inside the clipped corner tile can be compared: (0, 0) and (3, 17)
        // do, the other two lie beyond its edge.
        if (10 + 256 + x < 310 && 20 + 256 + y < 300)
        {
            EXPECT_EQ (tiled.getPixelAt (10 + 256 + x, 20 + 256 + y).getARGB(), single.getPixelAt (x, y).getARGB());
        }
    }
    EXPECT_EQ (tiled.getPixelAt (5, 5).getAlpha(), 0); // outside the area
}

TEST (LookAndFeel, SwitchSwingsInSeventeenPaintsAndReversesWithoutAJump)
{
    KovaltoLookAndFeel lookAndFeel;
    juce::ToggleButton button;
    button.setSize (40, 20);

    // A switch painted for the first time shows where it is, on or off.
    paintSwitch (lookAndFeel, button);
    EXPECT_EQ (animPos (button), 0.0f);

    juce::ToggleButton shownOn;
    shownOn.setSize (40, 20);
    shownOn.setToggleState (true, juce::dontSendNotification);
    paintSwitch (lookAndFeel, shownOn);
    EXPECT_EQ (animPos (shownOn), 1.0f);

    button.setToggleState (true, juce::dontSendNotification);
    float previous = 0.0f;
    // Each paint covers a quarter of the distance left. After 16 paints about 0.010 remains, so
    // the switch is still moving; the seventeenth would leave about 0.0075 and has to land on
    // exactly 1 instead.
    for (int paintCount = 1; paintCount <= 17; ++paintCount)
    {
        paintSwitch (lookAndFeel, button);
        const float now = animPos (button);
        if (paintCount < 17)
        {
            EXPECT_GT (now, previous) << paintCount;
            EXPECT_LT (now, 1.0f) << paintCount;
        }
        previous = now;
    }
    EXPECT_EQ (animPos (button), 1.0f);
    // One paint more must leave a finished switch where it is, without overshooting.
    paintSwitch (lookAndFeel, button);
    EXPECT_EQ (animPos (button), 1.0f);

    // Half-way back, turned on again: it turns round where it is.
    button.setToggleState (false, juce::dontSendNotification);
    for (int i = 0; i < 3; ++i)
        paintSwitch (lookAndFeel, button);
    // Three paints towards off leave 0.75 cubed, about 0.42, so the switch is caught in mid-swing.
    const float midway = animPos (button);
    EXPECT_NEAR (midway, std::pow (0.75f, 3.0f), 1.0e-4f);

    button.setToggleState (true, juce::dontSendNotification);
    paintSwitch (lookAndFeel, button);
    // The next step starts from that point and covers a quarter of the way to 1, giving about
    // 0.57. A restart from either end would give a different value.
    EXPECT_NEAR (animPos (button), midway + (1.0f - midway) * 0.25f, 1.0e-4f);
}

namespace
{
    // The brightest red and blue seen on the knob's arc circle over a range of angles.
    struct ArcSamples
    {
        int litSamples = 0;
        int total = 0;
    };

    // Counts how many of 21 evenly spaced points on the circle, both ends included, come close to
    // the given colour. The caller compares the count with the total, so it can ask for all or
    // none.
    ArcSamples sampleArc (const juce::Image& image, float cx, float cy, float radius, float fromAngle, float toAngle,
                          juce::Colour arcColour)
    {
        ArcSamples samples;
        for (int i = 0; i <= 20; ++i)
        {
            // Angles run clockwise from the top, as for JUCE's rotary sliders, which is why x uses
            // the sine and y subtracts the cosine.
            const float angle = fromAngle + (toAngle - fromAngle) * (float) i / 20.0f;
            const int px = (int) std::lround (cx + radius * std::sin (angle));
            const int py = (int) std::lround (cy - radius * std::cos (angle));
            ++samples.total;
            if (images::near (image.getPixelAt (px, py), arcColour, 40))
                ++samples.litSamples;
        }
        return samples;
    }
}

TEST (LookAndFeel, KnobDrawsItsValueArcOnlyAboveTheMinimum)
{
    KovaltoLookAndFeel lookAndFeel;
    // The sweep runs from 216 to 504 degrees, so its middle is 360 degrees, straight up. A slider
    // at 0.5 therefore lights the left half and leaves the right half dark.
    constexpr float start = juce::MathConstants<float>::pi * 1.2f;
    constexpr float end = juce::MathConstants<float>::pi * 2.8f;
    constexpr float middle = 0.5f * (start + end);

    // 60 px square: pad 6, R = 24, the arc stroked on radius 23 around (30, 30).
    struct Case { const char* knobType; juce::uint32 arc; float sliderPos; bool firstHalfLit, secondHalfLit; };
    for (const auto& c : { Case { "", 0xffff8833, 0.0f, false, false },
                           Case { "", 0xffff8833, 0.01f, false, false },
                           Case { "", 0xffff8833, 0.5f, true, false },
                           Case { "", 0xffff8833, 1.0f, true, true },
                           Case { "dark", 0xff4488ff, 0.0f, false, false },
                           Case { "dark", 0xff4488ff, 1.0f, true, true } })
    {
        SCOPED_TRACE (juce::String (c.knobType) + " at " + juce::String (c.sliderPos));
        juce::Slider slider;
        // An empty type leaves the property unset, so the orange cases also cover a slider that
        // was never given a knob type.
        if (*c.knobType != 0)
            slider.getProperties().set (KovaltoLookAndFeel::knobTypeProperty, c.knobType);

        juce::Image image (juce::Image::ARGB, 60, 60, true);
        {
            // The inner block ends the Graphics object, and with it the drawing, before any pixel
            // is read.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            lookAndFeel.drawRotarySlider (g, 0, 0, 60, 60, c.sliderPos, start, end, slider);
        }

        // Both ranges stay 0.1 radians clear of their ends, because pixels at the tip of the arc
        // may be only partly covered by it.
        const auto firstHalf = sampleArc (image, 30.0f, 30.0f, 23.0f, start + 0.1f, middle - 0.1f, juce::Colour (c.arc));
        const auto secondHalf = sampleArc (image, 30.0f, 30.0f, 23.0f, middle + 0.1f, end - 0.1f, juce::Colour (c.arc));
        EXPECT_EQ (firstHalf.litSamples, c.firstHalfLit ? firstHalf.total : 0);
        EXPECT_EQ (secondHalf.litSamples, c.secondHalfLit ? secondHalf.total : 0);

        // Track, body and pointer are drawn in every case.
        EXPECT_GT (image.getPixelAt (30, 30).getBrightness(), 0.05f);
    }
}

namespace
{
    // Holds each input that may change the picture; a test alters one of them and leaves the rest
    // at the base values. An input added to the drawing code needs a field here and a case in the
    // test below.
    struct KnobState
    {
        int x = 0, y = 0, width = 60, height = 60;
        float sliderPos = 0.5f;
        float start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;
        const char* knobType = "";
        float scale = 1.0f;
    };

    // The knob drawn into an 80 x 80 image (times the scale) over black.
    juce::Image knobImage (KovaltoLookAndFeel& lookAndFeel, const KnobState& k)
    {
        juce::Slider slider;
        slider.getProperties().set (KovaltoLookAndFeel::knobTypeProperty, k.knobType);
        juce::Image image (juce::Image::ARGB, juce::roundToInt (80.0f * k.scale), juce::roundToInt (80.0f * k.scale), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        // The knob's coordinates stay the same while the transform enlarges the result: at scale 2
        // a 60 pixel knob covers 120 pixels of a 160 pixel image.
        g.addTransform (juce::AffineTransform::scale (k.scale));
        lookAndFeel.drawRotarySlider (g, k.x, k.y, k.width, k.height, k.sliderPos, k.start, k.end, slider);
        return image;
    }
}

TEST (LookAndFeel, AKnobsPictureFollowsEverythingThatShapesIt)
{
    // A look-and-feel that drew the base knob must draw each changed one as a new one would.
    struct Case { const char* name; std::function<void (KnobState&)> change; };
    const Case cases[] = {
        { "turned", [] (KnobState& k) { k.sliderPos = 0.75f; } },
        { "at the minimum", [] (KnobState& k) { k.sliderPos = 0.0f; } },
        { "smaller", [] (KnobState& k) { k.width = k.height = 40; } },
        { "wider", [] (KnobState& k) { k.width = 76; } },
        { "other range", [] (KnobState& k) { k.end = juce::MathConstants<float>::pi * 2.5f; } },
        { "dark palette", [] (KnobState& k) { k.knobType = "dark"; } },
        { "moved", [] (KnobState& k) { k.x = 13; k.y = 7; } },
        { "HiDPI", [] (KnobState& k) { k.scale = 2.0f; } },
    };

    // This object lives through all the cases, so it already holds pictures from earlier draws
    // when a changed knob is requested.
    KovaltoLookAndFeel lookAndFeel;
    const KnobState base;
    const auto basePicture = knobImage (lookAndFeel, base);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto changed = base;
        c.change (changed);

        KovaltoLookAndFeel fresh;
        const auto picture = knobImage (lookAndFeel, changed);
        // Three checks together: the used object draws what a new one draws, the change is visible
        // at all, and the base knob still comes out as before. The first catches an outdated
        // picture being reused, the last an overwritten one.
        EXPECT_TRUE (images::samePixels (picture, knobImage (fresh, changed)));
        EXPECT_FALSE (images::samePixels (picture, basePicture));
        EXPECT_TRUE (images::samePixels (knobImage (lookAndFeel, base), basePicture));
    }

    // More knob positions than are kept, then the first ones again.
    for (size_t i = 0; i < KovaltoLookAndFeel::maxCachedKnobs + 8; ++i)
    {
        auto turned = base;
        // The positions repeat after four more than the cache holds, so the last four rounds ask
        // again for the first positions once enough others have passed to fill the cache. Dividing
        // by 64 keeps the slider within 0 to 1 while maxCachedKnobs is at most 61.
        turned.sliderPos = (float) (i % (KovaltoLookAndFeel::maxCachedKnobs + 4)) / 64.0f;
        KovaltoLookAndFeel fresh;
        ASSERT_TRUE (images::samePixels (knobImage (lookAndFeel, turned), knobImage (fresh, turned))) << i;
    }
}

TEST (LookAndFeel, TextButtonOutlineFollowsHighlightAndFillFollowsPress)
{
    KovaltoLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setSize (80, 24);
    const auto base = Palette::panel;

    // At the edge an outline of alpha 0.5 over half-covering fill gives 0.5 + 0.5 * 0.5 = 0.75,
    // and one of alpha 0.8 gives 0.9. The image starts transparent, so its alpha shows exactly
    // this coverage.
    struct Case { bool highlighted, down; float outlineAlpha; float fillBrighter; };
    // Highlight alone sets the outline. For the fill a press takes precedence: highlighted and
    // pressed together brighten by 0.2, not by 0.1 or by the sum.
    for (const auto& c : { Case { false, false, 0.5f, 0.0f }, Case { true, false, 0.8f, 0.1f },
                           Case { false, true, 0.5f, 0.2f }, Case { true, true, 0.8f, 0.2f } })
    {
        SCOPED_TRACE (juce::String ((int) c.highlighted) + juce::String ((int) c.down));
        juce::Image image (juce::Image::ARGB, 80, 24, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawButtonBackground (g, button, base, c.highlighted, c.down);
        }

        // The left edge pixel holds the outline over half a pixel of fill.
        EXPECT_NEAR (image.getPixelAt (0, 12).getFloatAlpha(), c.outlineAlpha + 0.5f * (1.0f - c.outlineAlpha), 0.05f);

        // Mid-height the vertical fill gradient is about half-way between its two ends.
        const auto expectedBase = c.fillBrighter > 0.0f ? base.brighter (c.fillBrighter) : base;
        const auto expectedMiddle = expectedBase.brighter (0.05f).interpolatedWith (expectedBase.darker (0.1f), 0.5f);
        EXPECT_TRUE (images::near (image.getPixelAt (40, 12), expectedMiddle, 3))
            << image.getPixelAt (40, 12).toDisplayString (true) << " vs " << expectedMiddle.toDisplayString (true);
    }
}

TEST (LookAndFeel, BarAndChoiceTextGrowsWithTheControl)
{
    KovaltoLookAndFeel lookAndFeel;
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxAbove);
    bar.setLookAndFeel (&lookAndFeel);
    juce::ComboBox box;
    juce::Label plain;
    plain.setFont (juce::Font (21.0f));

    // The font is 0.6 of the control's height, held between 9 and 30: height 20 gives 12 and 40
    // gives 24, while 10 would give 6 and is raised to 9, and 100 would give 60 and is cut to 30.
    struct Case { int height; float fontHeight; };
    for (const auto& c : { Case { 20, 12.0f }, Case { 40, 24.0f }, Case { 10, 9.0f }, Case { 100, 30.0f } })
    {
        SCOPED_TRACE (c.height);
        bar.setSize (80, c.height);
        box.setSize (80, c.height);

        // The slider creates its value label itself and does not hand it out, so the label is
        // looked up among the children, anew for every size.
        juce::Label* valueText = nullptr;
        for (auto* child : bar.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                valueText = label;
        ASSERT_NE (valueText, nullptr);

        EXPECT_NEAR (lookAndFeel.getLabelFont (*valueText).getHeight(), c.fontHeight, 1.0e-4f);
        EXPECT_NEAR (lookAndFeel.getComboBoxFont (box).getHeight(), c.fontHeight, 1.0e-4f);
    }

    // Other labels keep the font they were given.
    EXPECT_NEAR (lookAndFeel.getLabelFont (plain).getHeight(), 21.0f, 1.0e-4f);
    // The slider lets go of the look-and-feel before the locals are destroyed, as JUCE expects
    // none to be in use when it is deleted.
    bar.setLookAndFeel (nullptr);
}
