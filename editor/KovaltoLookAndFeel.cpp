/*
 * Paints the editor's controls from the sizes and states the framework passes in, and supplies
 * their fonts and colours. Two pieces of drawing state outlast a paint: a switch's thumb position,
 * stored in the button itself, and finished knob pictures, stored in this object. A knob's paint
 * runs from drawRotarySlider to knobImageFor, which returns a stored picture or has paintKnob draw
 * a new one, and the picture is then copied to its place. Typefaces and the noise tile are made
 * once, in the constructor, and reused.
 */
#include "KovaltoLookAndFeel.h"

#include "Palette.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

const juce::Identifier KovaltoLookAndFeel::knobTypeProperty { "knobType" };
const juce::Identifier KovaltoLookAndFeel::animPosProperty { "animPos" };

namespace
{
    struct KnobColours
    {
        // Both palettes below fill these by position, so a colour added or moved here must be
        // added or moved in both of them.
        juce::Colour arc, track, bodyLight, bodyDark, rim, highlight, pointer;
    };

    const KnobColours darkKnob { juce::Colour (0xff4488ff), juce::Colour (0xff1a2a44), juce::Colour (0xff3a3a4a),
                                 juce::Colour (0xff1a1a2a), juce::Colour (0xff555566), juce::Colour (0x33aabbff),
                                 juce::Colour (0xff66aaff) };

    const KnobColours orangeKnob { juce::Colour (0xffff8833), juce::Colour (0xff2a1a0a), juce::Colour (0xff5a4a3a),
                                   juce::Colour (0xff2a1a0a), juce::Colour (0xff886644), juce::Colour (0x44ffcc88),
                                   juce::Colour (0xffffaa44) };

    bool hasDarkKnob (const juce::Slider& slider)
    {
        // A slider without the property gives an empty value, which is not "dark", so orange is
        // the default. The comparison is case-sensitive.
        return slider.getProperties()[KovaltoLookAndFeel::knobTypeProperty].toString() == "dark";
    }

    juce::Path centredArc (float cx, float cy, float radius, float fromAngle, float toAngle)
    {
        juce::Path arc;
        // Angles are radians, clockwise from 12 o'clock. The final true starts a new sub-path;
        // otherwise a line would be drawn to the arc's first point.
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, fromAngle, toAngle, true);
        return arc;
    }

    juce::PathStrokeType roundStroke (float width)
    {
        // The rounded ends reach half the width past both ends of the path.
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    // A rounded bar in the knob's own frame (origin at the centre, 12 o'clock towards -y), turned
    // to the pointer angle and moved onto the knob.
    void fillPointerShape (juce::Graphics& g, juce::Rectangle<float> shape, float corner,
                           const juce::AffineTransform& toKnob)
    {
        juce::Path path;
        path.addRoundedRectangle (shape, corner);
        g.fillPath (path, toKnob);
    }

    // Room around a cached knob for anti-aliasing that spills past its bounds.
    constexpr int knobImageMargin = 2;

    // A multiple of 4, the period of the hatch in makeNoiseTexture, so the diagonals run on
    // unbroken from one tile to the next.
    constexpr int noiseSize = 256;
    // A fixed seed makes the grain the same in every instance.
    constexpr juce::int64 noiseSeed = 42;
}

namespace
{
    // The framework's own widgets (popup menus, the file chooser, alert windows, lists) in the
    // window's colours.
    juce::LookAndFeel_V4::ColourScheme kovaltoColourScheme()
    {
        // The order is the scheme's own: window, widget and menu backgrounds, outline, text, fill,
        // highlighted text, highlighted fill, menu text. A highlighted row therefore has
        // background-coloured text on green.
        return { Palette::background, Palette::panel, Palette::panel, Palette::accentBlue, Palette::text,
                 Palette::accentBlue, Palette::background, Palette::accentGreen, Palette::text };
    }
}

KovaltoLookAndFeel::KovaltoLookAndFeel()
    : juce::LookAndFeel_V4 (kovaltoColourScheme()),
      regularTypeface (juce::Typeface::createSystemTypefaceFor (KovaltoBinary::RajdhaniRegular_ttf,
                                                                (size_t) KovaltoBinary::RajdhaniRegular_ttfSize)),
      boldTypeface (juce::Typeface::createSystemTypefaceFor (KovaltoBinary::RajdhaniBold_ttf,
                                                             (size_t) KovaltoBinary::RajdhaniBold_ttfSize)),
      noiseTexture (makeNoiseTexture())
{
    // The base constructor has already filled the colour table from the scheme, so these entries
    // replace what it chose.
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::TextButton::buttonColourId, Palette::panel);
    setColour (juce::TextButton::textColourOffId, Palette::text);

    // Fonts are resolved once per name and style and then cached: forget the ones resolved while
    // another look was the default, or plain text would keep the system face.
    juce::Typeface::clearTypefaceCache();
}

// The typeface cache is left alone here: another open editor of this plug-in may still draw with it.
KovaltoLookAndFeel::~KovaltoLookAndFeel() = default;

juce::Image KovaltoLookAndFeel::makeNoiseTexture()
{
    juce::Image image (juce::Image::ARGB, noiseSize, noiseSize, true);
    juce::Random random (noiseSeed);

    for (int y = 0; y < noiseSize; ++y)
        for (int x = 0; x < noiseSize; ++x)
        {
            const float r = random.nextFloat();
            // For x < y the difference is negative, but a multiple of 4 still leaves remainder 0:
            // x = 1, y = 5 gives -4 and lies on the hatch.
            const bool onHatch = (x + y) % 4 == 0 || (x - y) % 4 == 0;
            // White at 0 to 0.06 opacity between the hatch lines and 0.03 to 0.09 on them, so the
            // grain blurs the pattern without hiding it.
            const float alpha = (onHatch ? 0.03f : 0.0f) + 0.06f * r;
            image.setPixelAt (x, y, juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, alpha));
        }

    return image;
}

//==============================================================================
juce::Typeface::Ptr KovaltoLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only the weight is looked at: the font's name and italic flag have no effect, which is how
    // text that asks for another face still comes out in this one.
    return font.isBold() ? boldTypeface : regularTypeface;
}

juce::Font KovaltoLookAndFeel::getBoldFont (float height) const
{
    return juce::Font (boldTypeface).withHeight (height);
}

void KovaltoLookAndFeel::drawNoiseTexture (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const int tileW = noiseTexture.getWidth();
    const int tileH = noiseTexture.getHeight();

    // Whole tiles are drawn, so the last ones may pass the right and bottom edges: an area 300
    // wide gets tiles at offsets 0 and 256, the second ending at 512. Only the context's clip
    // region cuts them off. An empty area draws nothing.
    for (int y = area.getY(); y < area.getBottom(); y += tileH)
        for (int x = area.getX(); x < area.getRight(); x += tileW)
            g.drawImageAt (noiseTexture, x, y);
}

//==============================================================================
void KovaltoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool isHighlighted, bool isDown)
{
    // Half a pixel in, so the 1-pixel outline drawn along this edge fills whole pixels instead of
    // smearing over two.
    const auto b = button.getLocalBounds().toFloat().reduced (0.5f);

    auto base = button.isEnabled() ? backgroundColour : Palette::panel; // dimmed text stays readable on it
    // Pressed is tested first because a pressed button is normally under the mouse as well.
    if (isDown)
        base = base.brighter (0.2f);
    else if (isHighlighted)
        base = base.brighter (0.1f);

    g.setGradientFill (juce::ColourGradient (base.brighter (0.05f), 0.0f, b.getY(),
                                             base.darker (0.1f), 0.0f, b.getBottom(), false));
    g.fillRoundedRectangle (b, 4.0f);

    g.setColour (Palette::accentBlue.withAlpha (isHighlighted ? 0.8f : 0.5f));
    g.drawRoundedRectangle (b, 4.0f, 1.0f);
}

void KovaltoLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (! button.isEnabled() ? Palette::textOff
                                      : button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                                   : juce::TextButton::textColourOffId));

    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A side joined to a neighbouring button needs less room. At 100 x 30 the corner size is 15,
    // so a free side asks for 2 + 7 = 9 pixels and a joined one for 2 + 3 = 5, each capped at 0.6
    // of the font height.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

void KovaltoLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress,
                                          const juce::String& textToShow)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    const float corner = (float) height * 0.3f;
    // Any value outside 0 to 1 means the amount is unknown. NaN ends up there too, since both
    // comparisons fail for it.
    const bool known = progress >= 0.0 && progress <= 1.0;
    auto filled = bounds.withWidth (bounds.getWidth() * (float) (known ? progress : 0.0));
    if (! known)
    {
        // Nothing counted yet: a segment sweeps along to show that the work runs.
        const float phase = (float) (juce::Time::getMillisecondCounter() % 1200u) / 1200.0f;
        const float segment = bounds.getWidth() * 0.25f;
        // The segment starts wholly left of the bar and ends wholly right of it, so the jump back
        // every 1200 ms is not seen. In a bar 200 wide it is 50 wide and its left edge runs from
        // -50 to 200, at 75 halfway. The position comes from the clock, so the sweep's speed does
        // not depend on how often the bar is painted.
        filled = juce::Rectangle<float> (bounds.getX() - segment + (bounds.getWidth() + segment) * phase, 0.0f, segment, bounds.getHeight())
                     .getIntersection (bounds);
    }

    g.setColour (Palette::background.darker (0.5f));
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (Palette::accentGreen);
    g.fillRoundedRectangle (filled, corner);
    g.setColour (Palette::accentGreen.withAlpha (0.6f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    if (textToShow.isEmpty())
        return;

    g.setFont (getBoldFont ((float) height * 0.72f));
    // The same text is drawn twice in the same place, clipped first to the outside of the fill and
    // then to the inside, so a letter crossing the edge changes colour partway. Both passes round
    // the fill to the same whole-pixel rectangle, so the halves meet without gap or overlap.
    for (const bool overFill : { false, true })
    {
        // Restores the clip after each pass. Otherwise the second pass would be confined to what
        // the first left, which excludes the fill, and its text would vanish.
        juce::Graphics::ScopedSaveState state (g);
        if (overFill)
            g.reduceClipRegion (filled.getSmallestIntegerContainer());
        else
            g.excludeClipRegion (filled.getSmallestIntegerContainer());
        g.setColour (overFill ? Palette::background : Palette::text);
        g.drawText (textToShow, bounds.reduced (4.0f, 0.0f), juce::Justification::centred, false);
    }
}

void KovaltoLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool isHighlighted, bool /*isDown*/)
{
    const auto b = button.getLocalBounds().toFloat();
    // The switch is sized from the height alone and centred: a button 30 high gives a track 14
    // high and 25.2 wide.
    const float th = juce::jmin (14.0f, 0.6f * b.getHeight());
    const float tw = 1.8f * th;
    const float r = 0.5f * th;
    const float tx = b.getX() + (b.getWidth() - tw) / 2.0f;
    const float ty = b.getY() + b.getHeight() / 2.0f - r;

    // The paint drives the animation: a quarter of the remaining way per paint, then snap.
    const float target = button.getToggleState() ? 1.0f : 0.0f;
    auto& properties = button.getProperties();
    // On the first paint nothing is stored yet, so the thumb starts at its target and a newly
    // shown switch does not animate.
    float p = properties.contains (animPosProperty) ? (float) properties[animPosProperty] : target;
    p += (target - p) * 0.25f;
    // Approaching by quarters never quite arrives. Switched on from 0, p goes 0.25, 0.44, 0.58 and
    // so on, and snaps to 1 on the 17th paint.
    if (std::abs (p - target) < 0.01f)
        p = target;
    properties.set (animPosProperty, p);
    // Asks for the next animation step. After the snap the distance is either 0 or at least 0.01,
    // so the repaints end once the thumb has arrived.
    if (std::abs (p - target) > 0.005f)
        button.repaint();

    const float tr = 0.4f * th;
    // The thumb's centre travels between the centres of the track's two rounded ends.
    const float thumbX = tx + r + (tw - 2.0f * r) * p;
    const float thumbY = ty + r;
    const auto& green = Palette::accentGreen;

    // Three outlines shrinking onto the track, reaching 1.5, 0.75 and 0 pixels beyond it with
    // opacity 0.04, 0.065 and 0.14. They add up to a soft edge that fades in with p.
    if (p > 0.01f)
        for (int i = 0; i < 3; ++i)
        {
            const float t = 0.5f * (float) i;
            const float e = 1.5f * (1.0f - t);
            g.setColour (green.withAlpha ((0.1f * t * t + 0.04f) * p));
            g.fillRoundedRectangle (tx - e, ty - e, tw + 2.0f * e, th + 2.0f * e, r + e);
        }

    auto trackColour = Palette::accentBlue.withAlpha (0.3f).interpolatedWith (green.withAlpha (0.35f), p);
    if (isHighlighted)
        trackColour = trackColour.brighter (0.15f);
    g.setColour (trackColour);
    g.fillRoundedRectangle (tx, ty, tw, th, r);

    g.setColour (Palette::accentBlue.withAlpha (0.4f).interpolatedWith (green.withAlpha (0.5f), p));
    g.drawRoundedRectangle (tx, ty, tw, th, r, 0.8f);

    if (p > 0.01f)
        for (int i = 0; i < 3; ++i)
        {
            const float t = 0.5f * (float) i;
            const float glowRadius = (1.5f - 0.5f * t) * tr;
            g.setColour (green.withAlpha ((0.12f * t * t + 0.05f) * p));
            g.fillEllipse (thumbX - glowRadius, thumbY - glowRadius, 2.0f * glowRadius, 2.0f * glowRadius);
        }

    const auto thumb = juce::Rectangle<float> (2.0f * tr, 2.0f * tr).withCentre ({ thumbX, thumbY });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff555566).interpolatedWith (green.brighter (0.3f), p),
                                             thumbX, thumbY - tr,
                                             juce::Colour (0xff333344).interpolatedWith (green.darker (0.2f), p),
                                             thumbX, thumbY + tr, false));
    g.fillEllipse (thumb);

    g.setColour (juce::Colour (0xff666677).withAlpha (0.5f).interpolatedWith (green.withAlpha (0.6f), p));
    g.drawEllipse (thumb, 0.8f);

    const float s = 0.4f * tr;
    g.setColour (juce::Colours::white.withAlpha (0.1f + 0.15f * p));
    g.fillEllipse (thumbX - s, thumbY - 0.6f * tr - 0.3f * s, 2.0f * s, 1.2f * s);
}

//==============================================================================
bool KovaltoLookAndFeel::KnobLook::operator== (const KnobLook& other) const noexcept
{
    // Floats are compared exactly: the slightest change of value needs a new picture, while a knob
    // back at an earlier position can find its old one. The knob's place in the window is not part
    // of the key, as pictures are painted at a fixed offset. Whatever new input paintKnob comes to
    // depend on must be added here too.
    return width == other.width && height == other.height && sliderPos == other.sliderPos
        && startAngle == other.startAngle && endAngle == other.endAngle && scale == other.scale && dark == other.dark;
}

void KovaltoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Returns before a picture is made, so a knob without area takes no cache slot.
    if (width <= 0 || height <= 0)
        return;

    // Drawn at the context's pixel scale, so a cached knob stays sharp on HiDPI screens.
    const float scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    const KnobLook look { width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, scale,
                          hasDarkKnob (slider) };

    // Undoes the pixel scale, then moves the margin outside the knob's bounds. A 60 x 60 knob at
    // scale 2 has a 128 x 128 picture, drawn 64 x 64 from 2 pixels left of and above (x, y).
    g.drawImageTransformed (knobImageFor (look),
                            juce::AffineTransform::scale (1.0f / scale)
                                .translated ((float) (x - knobImageMargin), (float) (y - knobImageMargin)));
}

// The reference is good only until the next call, which may grow the vector or repaint the slot,
// so draw from it straight away.
const juce::Image& KovaltoLookAndFeel::knobImageFor (const KnobLook& look)
{
    // Counted up before use, so a slot in use has a lastUse of at least 1, and a higher one was
    // used more recently.
    ++knobUses;
    for (auto& cached : knobCache)
    {
        if (cached.look == look)
        {
            cached.lastUse = knobUses;
            return cached.image;
        }
    }

    if (knobCache.size() < maxCachedKnobs)
        knobCache.emplace_back();

    // A slot just added still has lastUse 0 and is therefore the minimum. Once the cache is full,
    // the minimum is the knob unused for longest, and its picture is replaced.
    auto& slot = *std::min_element (knobCache.begin(), knobCache.end(),
                                    [] (const CachedKnob& a, const CachedKnob& b) { return a.lastUse < b.lastUse; });
    slot.look = look;
    slot.lastUse = knobUses;
    // Rounded up so a fractional scale does not cut off the last pixels: a knob 61 wide at scale
    // 1.25 needs 65 * 1.25 = 81.25, so 82. The image starts out transparent, which lets the window
    // show around the round knob.
    slot.image = juce::Image (juce::Image::ARGB,
                              (int) std::ceil ((float) (look.width + 2 * knobImageMargin) * look.scale),
                              (int) std::ceil ((float) (look.height + 2 * knobImageMargin) * look.scale), true);

    juce::Graphics imageGraphics (slot.image);
    // Lets paintKnob work in component pixels whatever the screen's scale.
    imageGraphics.addTransform (juce::AffineTransform::scale (look.scale));
    paintKnob (imageGraphics, knobImageMargin, knobImageMargin, look.width, look.height, look.sliderPos,
               look.startAngle, look.endAngle, look.dark);
    return slot.image;
}

void KovaltoLookAndFeel::paintKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, bool dark) const
{
    // Proportions are laid out for a knob of 60 pixels, where k is 1. The layers below are painted
    // back to front, so their order matters.
    const float k = (float) juce::jmin (width, height) / 60.0f;
    // Leaves room for the glow, whose widest stroke reaches half its width beyond the arc: at k =
    // 1 the arc radius is 23 and the glow ends at 28, inside the 30 available.
    const float pad = juce::jmax (6.0f * k, 4.0f);
    const juce::Rectangle<float> box ((float) x + pad, (float) y + pad,
                                      juce::jmax ((float) width - 2.0f * pad, 0.0f),
                                      juce::jmax ((float) height - 2.0f * pad, 0.0f));
    const float radius = 0.5f * juce::jmin (box.getWidth(), box.getHeight());
    const float cx = box.getCentreX();
    const float cy = box.getCentreY();
    // Used for the end of the value arc as well as the pointer, so the two agree. From 4 to 8
    // radians, a position of 0.25 points to 5.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto& knob = dark ? darkKnob : orangeKnob;

    // The lower limits keep thin parts visible on small knobs: at 24 pixels k is 0.4, and this
    // line would be 1.0 wide but stays at 1.5.
    const float line = juce::jmax (2.5f * k, 1.5f);
    const float glow = juce::jmax (10.0f * k, 3.0f);
    const float fine = juce::jmax (1.2f * k, 0.8f);
    const float pw = juce::jmax (2.0f * k, 1.2f);
    const float rb = 0.72f * radius;
    const float pl = 0.75f * rb;
    const float arcRadius = juce::jmax (radius - 1.0f, 0.0f);

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (cx - rb + 1.0f, cy - rb + 2.0f, 2.0f * rb, 2.0f * rb);

    g.setColour (knob.track);
    g.strokePath (centredArc (cx, cy, arcRadius, rotaryStartAngle, rotaryEndAngle), roundStroke (line));

    // Near the start the arc has almost no length, but its rounded ends would still show as a
    // glowing dot.
    if (sliderPos > 0.01f)
    {
        const auto valueArc = centredArc (cx, cy, arcRadius, rotaryStartAngle, angle);

        // Eight strokes from wide and faint to narrow and strong: at k = 1 from 10 pixels at
        // opacity 0.03 to 3 pixels at 0.38. Laid over each other they look like a blur.
        for (int i = 0; i < 8; ++i)
        {
            const float t = (float) i / 7.0f;
            g.setColour (knob.arc.withAlpha (0.35f * t * t + 0.03f));
            g.strokePath (valueArc, roundStroke ((1.0f - 0.7f * t) * glow));
        }

        g.setColour (knob.arc);
        g.strokePath (valueArc, roundStroke (line));
        g.setColour (knob.arc.brighter (0.6f).withAlpha (0.5f));
        g.strokePath (valueArc, roundStroke (fine));
    }

    const auto body = juce::Rectangle<float> (2.0f * rb, 2.0f * rb).withCentre ({ cx, cy });
    // A radial gradient centred above the knob's middle, so the body seems lit from the top.
    g.setGradientFill (juce::ColourGradient (knob.bodyLight, cx, cy - 0.5f * rb, knob.bodyDark, cx, cy + rb, true));
    g.fillEllipse (body);

    g.setColour (knob.rim.withAlpha (0.6f));
    g.drawEllipse (body, fine);

    const float r2 = 0.85f * rb;
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.15f), cx, cy - 0.3f * r2,
                                             juce::Colours::transparentBlack, cx, cy + r2, true));
    g.fillEllipse (cx - r2, cy - r2, 2.0f * r2, 2.0f * r2);

    const float h = 0.55f * rb;
    const float hy = cy - 0.35f * rb;
    g.setGradientFill (juce::ColourGradient (knob.highlight, cx, hy - 0.5f * h,
                                             juce::Colours::transparentBlack, cx, hy + h, true));
    g.fillEllipse (cx - h, hy - 0.6f * h, 2.0f * h, 1.2f * h);

    // Rotate first, then move: the pointer shapes are laid out around the origin, and the other
    // order would swing them around the picture's corner.
    const auto toKnob = juce::AffineTransform::rotation (angle).translated (cx, cy);

    for (int i = 0; i < 4; ++i)
    {
        const float t = (float) i / 3.0f;
        // Half the width of this layer. It shrinks from 2 to 0.5 times pw, so the last layer is
        // exactly as wide as the pointer drawn over it.
        const float w = (2.0f - 1.5f * t) * pw;
        g.setColour (knob.pointer.withAlpha (0.15f * t * t + 0.02f));
        fillPointerShape (g, { -w, -pl, 2.0f * w, 0.55f * pl }, 0.5f * w, toKnob);
    }

    g.setColour (knob.pointer);
    // Covers the outer 55 % of the pointer length, leaving a gap between it and the hub drawn
    // last.
    fillPointerShape (g, { -0.5f * pw, -pl, pw, 0.55f * pl }, 0.5f * pw, toKnob);

    const float shineW = 0.3f * pw;
    g.setColour (knob.pointer.brighter (0.7f).withAlpha (0.6f));
    fillPointerShape (g, { -shineW, -pl, 2.0f * shineW, 0.5f * pl }, shineW, toKnob);

    const float c = 0.18f * rb;
    g.setGradientFill (juce::ColourGradient (knob.rim.brighter (0.3f), cx, cy - c, knob.bodyDark, cx, cy + c, false));
    g.fillEllipse (cx - c, cy - c, 2.0f * c, 2.0f * c);
}

//==============================================================================
juce::Font KovaltoLookAndFeel::getLabelFont (juce::Label& label)
{
    // Only the value label inside a bar slider is scaled; a label with another parent, or none,
    // keeps the base class's font. A slider 20 high gives 12, while 10 and 60 are held at the
    // limits 9 and 30.
    if (auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent()); slider != nullptr && slider->isBar())
        return juce::Font (juce::jlimit (9.0f, 30.0f, (float) slider->getHeight() * 0.6f));

    return LookAndFeel_V4::getLabelFont (label);
}

juce::Font KovaltoLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The same rule as for bar sliders, so controls of equal height have text of equal size.
    return juce::Font (juce::jlimit (9.0f, 30.0f, (float) box.getHeight() * 0.6f));
}
