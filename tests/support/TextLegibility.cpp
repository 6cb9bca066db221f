/*
 * Paints a component off screen and measures how legible its text came out. paint drives a
 * subclass of JUCE's software renderer that keeps its own copy of the transform, fill and layer
 * opacity, in step with the renderer's state stack. When a glyph arrives, drawGlyph combines that
 * state with the pixels already painted beneath it and records size, position and contrast before
 * letting the base class draw it. The order matters, because once drawn the glyph would count as
 * its own background.
 */
#include "TextLegibility.h"

#include <cmath>
#include <map>

namespace legibility
{
    namespace
    {
        float linear (juce::uint8 channel)
        {
            const float c = (float) channel / 255.0f;
            // Undoes the sRGB curve, as luminance adds up light and not stored values. Channel 10
            // (0.0392) still takes the straight part, channel 11 (0.0431) the power curve.
            return c <= 0.03928f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
        }

        float luminance (juce::Colour c)
        {
            // The weights add up to 1, so white gives 1 and black 0.
            return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
        }

        // The height of a capital H in the font, in the font's own units (pixels at scale 1).
        float capHeightOf (const juce::Font& font)
        {
            // Measuring lays out and outlines a glyph, so each font is measured once and the
            // result kept for the rest of the run.
            static std::map<juce::String, float> perFont;
            const auto key = font.toString() + "/" + juce::String (font.getTypefaceName());
            if (const auto found = perFont.find (key); found != perFont.end())
                return found->second;

            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
            juce::Path path;
            glyphs.createPath (path);
            return perFont[key] = path.getBounds().getHeight();
        }

        juce::Colour averageOf (const juce::Image& image, juce::Rectangle<int> area)
        {
            // Keeps the pixel reads inside the picture; an area wholly outside counts as black.
            area = area.getIntersection (image.getBounds());
            if (area.isEmpty())
                return juce::Colours::black;

            double r = 0, g = 0, b = 0;
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto c = pixels.getPixelColour (x, y);
                    r += c.getRed(); g += c.getGreen(); b += c.getBlue();
                }
            const double n = (double) area.getWidth() * area.getHeight();
            // The casts drop the fraction, so a mean of 127.9 becomes 127.
            return juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
        }

        // The software renderer, noting each glyph with the transform and fill it is drawn with.
        class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
        {
        public:
            RecordingContext (const juce::Image& target, std::vector<Glyph>& output)
                : LowLevelGraphicsSoftwareRenderer (target), image (target), glyphs (output)
            {
                // The bottom state stays for the context's whole life: the restores below never
                // pop it, so states.back() is always valid.
                states.push_back ({});
            }

            void setOrigin (juce::Point<int> o) override
            {
                // The new offset applies first, in the coordinates current at the call, and the
                // older transform after it.
                states.back().transform = juce::AffineTransform::translation ((float) o.x, (float) o.y).followedBy (states.back().transform);
                LowLevelGraphicsSoftwareRenderer::setOrigin (o);
            }
            void addTransform (const juce::AffineTransform& t) override
            {
                // After an origin of (10, 0), a scale of 2 takes x = 3 to 6 and then 16. Joined
                // the other way round it would give 26.
                states.back().transform = t.followedBy (states.back().transform);
                LowLevelGraphicsSoftwareRenderer::addTransform (t);
            }
            void saveState() override
            {
                states.push_back (states.back());
                LowLevelGraphicsSoftwareRenderer::saveState();
            }
            void restoreState() override
            {
                if (states.size() > 1)
                    states.pop_back();
                LowLevelGraphicsSoftwareRenderer::restoreState();
            }
            void beginTransparencyLayer (float opacity) override
            {
                states.push_back (states.back());
                // Nested layers multiply: 0.5 inside 0.5 leaves text at a quarter strength.
                states.back().layerOpacity *= opacity;
                LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
            }
            void endTransparencyLayer() override
            {
                if (states.size() > 1)
                    states.pop_back();
                LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
            }
            void setFill (const juce::FillType& fill) override
            {
                states.back().fill = fill;
                LowLevelGraphicsSoftwareRenderer::setFill (fill);
            }
            void setOpacity (float opacity) override
            {
                states.back().fill.setOpacity (opacity);
                LowLevelGraphicsSoftwareRenderer::setOpacity (opacity);
            }

            void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
            {
                const auto& font = getFont();
                const auto& state = states.back();
                const auto toPicture = t.followedBy (state.transform);

                juce::Path outline;
                if (auto typeface = font.getTypefacePtr())
                    typeface->getOutlineForGlyph (glyphNumber, outline);
                // The length of a vertical unit step after the transform, so rotation leaves it
                // alone: a 10 unit capital under a scale of 2 counts as 20 pixels, turned or not.
                const auto scaleY = std::hypot (toPicture.mat01, toPicture.mat11);
                // The outline comes at a height of 1, so it is scaled to the font before being
                // placed. Cutting it to the clip, which is given in local coordinates and so
                // transformed too, leaves the part that can be seen.
                const auto bounds = outline.getBoundsTransformed (juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                                                      .followedBy (toPicture))
                                        .getSmallestIntegerContainer()
                                        .getIntersection (getClipBounds().transformedBy (state.transform));

                // Spaces and fully clipped glyphs have empty bounds and are not recorded, nor is
                // text filled with a gradient or an image.
                if (! bounds.isEmpty() && state.fill.isColour())
                {
                    const auto under = averageOf (image, bounds);
                    const auto colour = state.fill.colour;
                    const float alpha = colour.getFloatAlpha() * state.fill.getOpacity() * state.layerOpacity;
                    // Faint text is judged by the colour it blends to: at alpha 0 it equals the
                    // background and the contrast is 1.
                    const auto seen = under.interpolatedWith (colour.withAlpha (1.0f), alpha);

                    Glyph glyph;
                    glyph.glyphNumber = glyphNumber;
                    glyph.capHeight = capHeightOf (font) * (float) scaleY;
                    glyph.contrast = contrastRatio (seen, under);
                    glyph.colour = colour;
                    glyph.bounds = bounds;
                    glyphs.push_back (glyph);
                }

                LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
            }

        private:
            struct State
            {
                juce::AffineTransform transform;
                juce::FillType fill;
                float layerOpacity = 1.0f;
            };

            // juce::Image shares its pixels between copies, so this one shows what the base
            // renderer has drawn so far.
            juce::Image image;
            std::vector<Glyph>& glyphs;
            std::vector<State> states;
        };
    }

    float contrastRatio (juce::Colour a, juce::Colour b)
    {
        const float la = luminance (a), lb = luminance (b);
        // Runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white, whichever comes
        // first.
        return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
    }

    Painted paint (juce::Component& component)
    {
        Painted painted;
        // At least one pixel each way, since an image without area has no pixel data. It starts
        // cleared, so unpainted parts count as black.
        painted.image = juce::Image (juce::Image::RGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true,
                                     juce::SoftwareImageType());
        {
            // The context holds a reference to painted.glyphs, so it is confined to this block and
            // gone before `painted` is returned.
            RecordingContext context (painted.image, painted.glyphs);
            juce::Graphics g (context);
            // Paints child components as well; `true` ignores the component's own alpha.
            component.paintEntireComponent (g, true);
        }
        return painted;
    }
}
