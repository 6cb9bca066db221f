/*
 * Draws one pad tile in stages and turns mouse and file-drop events into callbacks. A paint takes
 * a snapshot of the pad with currentLook() and compares it with the last one; when they differ,
 * the background, border and outline are rendered again into a pair of images, one of them with
 * the flash on top. The images are then copied to the screen, and the text and loading bar go over
 * them. The outline has a cache of its own beneath that, which also supplies the level paintText()
 * prints, so the layers have to be handled before the text.
 */
#include "PadComponent.h"

#include "Palette.h"
#include "SampleLevel.h"
#include "SampleOutline.h"
#include "WaveformOverviews.h"

#include "pad/AudioFileTypes.h"
#include "pad/DrumPad.h"

#include <cmath>

const juce::Colour PadComponent::selectionColour { 0xff00aaff };
const juce::Colour PadComponent::miniWaveformColour { 0xff44cc88 };
const juce::Colour PadComponent::missingColour { 0xffff5544 };

namespace
{
    const float quietLevel = juce::Decibels::decibelsToGain (-3.0f); // below it a tile says its level
}

namespace
{
    // Drag-and-drop paths from the desktop are absolute; anything else names no file.
    juce::File fileFromPath (const juce::String& path)
    {
        // juce::File expects an absolute path and asserts on a relative one in debug builds, so
        // the test comes before the construction.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
}

// The pad is kept by reference and read on every paint, so it must outlive the tile.
PadComponent::PadComponent (DrumPad& padToShow, FileDropCallback fileDropCallback, int index)
    : pad (padToShow), onFileDropped (std::move (fileDropCallback)), padIndex (index)
{
}

//==============================================================================
PadComponent::Layout PadComponent::getLayout() const
{
    Layout layout;
    const auto bounds = getLocalBounds().toFloat();
    const auto& r = layout.tile = { bounds.getX() + 2.0f, bounds.getY() + 2.0f,
                                    juce::jmax (bounds.getWidth() - 4.0f, 0.0f),
                                    juce::jmax (bounds.getHeight() - 4.0f, 0.0f) };

    // One hundredth of the tile's shorter side. A tile of 100 by 100 gives m = 1, a number size of
    // 13 and a name size of 14; with a shorter side of 60 both would fall below 9 (7.8 and 8.4)
    // and are held there to stay legible.
    const float m = juce::jmin (r.getWidth(), r.getHeight()) / 100.0f;
    layout.numberSize = juce::jmax (13.0f * m, 9.0f);
    layout.nameSize = juce::jmax (14.0f * m, 9.0f);

    // The size is capped by what the tile has left inside its margins, and never goes below zero,
    // so a tiny tile gets an empty badge instead of a negative one.
    layout.badge = { r.getX() + 5.0f, r.getY() + 4.0f,
                     juce::jmin (juce::jmax (r.getWidth() - 10.0f, 0.0f), layout.numberSize + 8.0f),
                     juce::jmin (juce::jmax (r.getHeight() - 8.0f, 0.0f), layout.numberSize + 4.0f) };

    const float noteWidth = juce::jmin (juce::jmax (r.getWidth() * 0.5f - 10.0f, 0.0f), layout.numberSize * 2.6f);
    layout.note = { r.getRight() - 5.0f - noteWidth, layout.badge.getY(), noteWidth, layout.badge.getHeight() };

    // What is left between a band for the number at the top and an equal one at the bottom, less
    // room for the name. For a tile 100 high with a number size of 13 and a name size of 14, hh =
    // 100 - 2 * 23 = 54, and the outline gets 54 - 18 = 36.
    const float hh = juce::jmax (r.getHeight() - 2.0f * (layout.numberSize + 10.0f), 0.0f);
    layout.waveform = { r.getX() + 5.0f, r.getY() + layout.numberSize + 10.0f,
                        juce::jmax (r.getWidth() - 10.0f, 0.0f), hh - juce::jmin (hh, layout.nameSize + 4.0f) };

    layout.nameArea = { r.getX() + 5.0f, r.getY() + 3.0f,
                        juce::jmax (r.getWidth() - 10.0f, 0.0f), juce::jmax (r.getHeight() - 6.0f, 0.0f) };
    return layout;
}

// Samples, overviews and pictures are compared by identity, not by content, which keeps the test
// cheap enough for every paint. A backdrop redrawn in place in the same juce::Image would
// therefore count as unchanged. Any new thing the cached layers show has to be added here too, or
// the tile keeps its old picture.
bool PadComponent::StaticLook::operator== (const StaticLook& other) const noexcept
{
    return width == other.width && height == other.height && scale == other.scale && colour == other.colour
        && name == other.name && note == other.note && pressed == other.pressed && dragOver == other.dragOver
        && selected == other.selected && hasSample == other.hasSample && missing == other.missing && sample == other.sample
        && overview == other.overview
        && backdrop == other.backdrop && backdropOrigin == other.backdropOrigin;
}

// Reads the pad once per paint, so that the layers and the text drawn from the result agree with
// each other.
PadComponent::StaticLook PadComponent::currentLook (float scale) const
{
    const auto label = pad.getLabel();
    const bool hasSample = pad.hasSample();
    auto sample = hasSample ? pad.getDisplaySample() : nullptr;
    auto overview = overviews != nullptr ? overviews->find (sample) : nullptr;
    // The values go in StaticLook's order of declaration. The flags in the middle are all bools,
    // so two of them swapped would still compile. The overview was looked up above, before the
    // sample is moved from.
    return { getWidth(), getHeight(), scale, label.colour, label.name, pad.midiNote.load(), pressed, dragOver, isSelected, hasSample,
             pad.sampleMissing.load(), std::move (sample), std::move (overview), backdrop, backdropOrigin };
}

void PadComponent::setBackdrop (const juce::Image& parentPicture, juce::Point<int> tileOrigin)
{
    // The picture has to contain the whole tile: a 100 by 80 tile at (300, 10) needs one at least
    // 400 by 90. A transformed tile is refused because its pixels no longer match the picture's
    // one to one.
    const bool covers = parentPicture.isValid() && ! isTransformed()
                     && parentPicture.getBounds().contains (getLocalBounds() + tileOrigin);
    backdrop = covers ? parentPicture : juce::Image();
    backdropOrigin = covers ? tileOrigin : juce::Point<int>();
    // An opaque component promises to fill all its pixels, as JUCE then skips painting the parent
    // behind it. That holds only while the backdrop lies under the rounded corners, so the flag
    // follows covers.
    setOpaque (covers);
    repaint();
}

void PadComponent::resized()
{
    // The old picture and origin belong to the previous bounds. Passing an empty image also turns
    // the opaque flag off. A parent should therefore set the bounds first and hand over the
    // backdrop afterwards.
    if (backdrop.isValid())
        setBackdrop ({}, {});
}

void PadComponent::moved()
{
    // Even at the same size, another position needs another piece of the parent's picture.
    if (backdrop.isValid())
        setBackdrop ({}, {});
}

void PadComponent::paint (juce::Graphics& g)
{
    // Rendered at the context's pixel scale, so the copy stays sharp on HiDPI screens.
    const float scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    // Rounded up so that no edge is cut: 101 wide at a scale of 1.5 is 151.5, which becomes 152
    // pixels.
    const int imageWidth = (int) std::ceil ((float) getWidth() * scale);
    const int imageHeight = (int) std::ceil ((float) getHeight() * scale);
    if (imageWidth < 1 || imageHeight < 1)
        return;

    const auto layout = getLayout();
    auto look = currentLook (scale);

    if (cachedLayers.isNull() || ! (look == cachedLook))
    {
        // With a backdrop every pixel gets covered and no alpha is needed; without one the corners
        // outside the rounded tile must stay transparent.
        cachedLayers = juce::Image (look.backdrop.isValid() ? juce::Image::RGB : juce::Image::ARGB,
                                    imageWidth, imageHeight, true);
        {
            // The braces end this drawing context before the image is copied for the flash
            // version.
            juce::Graphics imageGraphics (cachedLayers);
            imageGraphics.addTransform (juce::AffineTransform::scale (scale));
            // Shifted back by the origin, so the picture's point under the tile's corner lands at
            // (0, 0).
            if (look.backdrop.isValid())
                imageGraphics.drawImageAt (look.backdrop, -look.backdropOrigin.x, -look.backdropOrigin.y);
            // This call also refreshes miniWaveformSample and miniWaveformPeak, which paintText()
            // reads further down.
            paintStaticLayers (imageGraphics, layout, look);
        }

        // The same with the playing flash on top: a busy kit flips between the two every tick.
        cachedFlashLayers = cachedLayers.createCopy();
        {
            juce::Graphics imageGraphics (cachedFlashLayers);
            imageGraphics.addTransform (juce::AffineTransform::scale (scale));
            imageGraphics.setColour (juce::Colours::white.withAlpha (0.22f));
            imageGraphics.fillRoundedRectangle (layout.tile, 6.0f);
            imageGraphics.setColour (juce::Colours::white.withAlpha (0.7f));
            imageGraphics.drawRoundedRectangle (layout.tile.reduced (0.5f), 6.0f, 2.0f);
        }

        // look is empty after the move, so the code below uses cachedLook.
        cachedLook = std::move (look);
        if (! cachedLook.hasSample)
        {
            miniWaveformSample = nullptr; // let a removed sample's audio go
            miniWaveformOverview = nullptr;
        }
    }

    // The transform undoes the pixel scale, so one image pixel meets one device pixel.
    g.drawImageTransformed (cachedLayers, juce::AffineTransform::scale (1.0f / scale));
    if (flashLevel > 0.0f)
    {
        // Drawn over the plain version with flashLevel as its opacity, so a fading flash is a
        // blend of two finished images. flashLevel is not part of StaticLook for that reason: its
        // changes never cause a new rendering. The opacity is set back before the text is drawn.
        g.setOpacity (juce::jmin (flashLevel, 1.0f));
        g.drawImageTransformed (cachedFlashLayers, juce::AffineTransform::scale (1.0f / scale));
        g.setOpacity (1.0f);
    }

    paintText (g, layout, cachedLook);

    if (isLoading)
        paintLoadingBar (g, layout);
}

void PadComponent::paintLoadingBar (juce::Graphics& g, const Layout& layout) const
{
    // The share of files decoded fills the track; until the first is done, a segment sweeping
    // along it shows that the load runs.
    const auto& r = layout.tile;
    const float height = juce::jmax (3.0f, layout.nameSize * 0.3f);
    const juce::Rectangle<float> track (r.getX() + 8.0f, r.getCentreY() - height * 0.5f,
                                        juce::jmax (r.getWidth() - 16.0f, 0.0f), height);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (track.expanded (1.0f), height * 0.5f + 1.0f);

    // The share is limited to 0 to 1, so a value above 1 cannot push the fill past the track.
    auto lit = track.withWidth (track.getWidth() * juce::jlimit (0.0f, 1.0f, loadProgress));
    if (loadProgress <= 0.0f)
    {
        // The position comes from the clock, one sweep in 1200 ms, so the bar moves only as often
        // as the tile is repainted. With a track 100 wide and a segment of 30, 300 ms gives a
        // phase of 0.25 and an x of -30 + 130 * 0.25 = 2.5 from the track's start.
        const float phase = (float) (juce::Time::getMillisecondCounter() % 1200u) / 1200.0f;
        const float segment = track.getWidth() * 0.3f;
        const float x = track.getX() - segment + (track.getWidth() + segment) * phase;
        // The segment starts wholly left of the track and ends wholly right of it; the
        // intersection clips it at both ends.
        lit = juce::Rectangle<float> (x, track.getY(), segment, height).getIntersection (track);
    }
    g.setColour (Palette::accentGreen.withAlpha (0.85f));
    g.fillRoundedRectangle (lit, height * 0.5f);

    g.setColour (Palette::text.withAlpha (0.8f));
    g.setFont (juce::Font (juce::jmax (layout.numberSize * 0.8f, 9.0f), juce::Font::bold));
    g.drawText ("LOADING", track.withY (track.getY() - layout.numberSize - 4.0f).withHeight (layout.numberSize + 2.0f),
                juce::Justification::centred, true);
}

void PadComponent::paintMissingMark (juce::Graphics& g, const Layout& layout) const
{
    // A warning badge left of the note, and a dark plate where the outline would be, under the word.
    const auto& badge = layout.badge;
    const float size = badge.getHeight();
    const juce::Rectangle<float> mark (layout.note.getX() - 3.0f - size, badge.getY(), size, size);

    g.setColour (missingColour.darker (0.5f)); // white on it reads
    g.fillEllipse (mark);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (layout.numberSize, juce::Font::bold));
    g.drawText ("!", mark, juce::Justification::centred, false);

    // Limited to the outline's area so the plate stays clear of the badge and the name: with a
    // name size of 14 it wants 84 by 21.
    const float plateHeight = juce::jmin (layout.waveform.getHeight(), layout.nameSize * 1.5f);
    const auto plate = layout.waveform.withSizeKeepingCentre (juce::jmin (layout.waveform.getWidth(), layout.nameSize * 6.0f), plateHeight);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (plate, 3.0f);
    g.setColour (missingColour);
    g.drawRoundedRectangle (plate, 3.0f, 1.0f);
    g.setColour (Palette::text);
    g.setFont (juce::Font (juce::jmax (layout.nameSize * 0.85f, 9.0f), juce::Font::bold));
    g.drawText ("MISSING", plate, juce::Justification::centred, true);
}

juce::String PadComponent::noteText (int midiNote)
{
    // The last argument makes 3 the octave of middle C, so 60 reads C3 and 36 reads C1, as
    // PadSettingsStrip::noteName() has it.
    return juce::MidiMessage::getMidiNoteName (midiNote, true, true, 3);
}

juce::String PadComponent::getTooltip()
{
    const auto path = pad.getSamplePath();
    const auto heading = pad.getLabel().name + " (pad " + juce::String (padIndex + 1) + ", note "
                       + noteText (pad.midiNote.load()) + " = " + juce::String (pad.midiNote.load()) + ")";

    // A missing sample gets its line even without a path; otherwise an empty path leaves the
    // heading alone.
    if (pad.sampleMissing.load())
        return heading + "\nMissing: " + (path == juce::File() ? juce::String ("(no path)") : path.getFullPathName());

    return path == juce::File() ? heading : heading + "\n" + path.getFullPathName();
}

void PadComponent::paintStaticLayers (juce::Graphics& g, const Layout& layout, const StaticLook& look) const
{
    const auto& r = layout.tile;

    // The first state that holds wins: a pressed tile looks pressed even when it is also selected
    // or dragged over.
    const float fillAlpha = look.pressed ? 0.6f : look.dragOver ? 0.45f : look.selected ? 0.35f : 0.18f;
    g.setColour (look.colour.withSaturation (0.5f).withAlpha (fillAlpha));
    g.fillRoundedRectangle (r, 6.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.04f), r.getCentreX(), r.getY(),
                                             juce::Colours::black.withAlpha (0.08f), r.getCentreX(), r.getBottom(),
                                             false));
    g.fillRoundedRectangle (r, 6.0f);

    float borderWidth = 1.0f;
    if (look.selected)
    {
        g.setColour (selectionColour.withAlpha (0.1f));
        // Two wide, faint strokes make a glow around the selection. This one is centred on the
        // component's edge, 2 outside the tile, so its outer half is clipped.
        g.drawRoundedRectangle (r.expanded (2.0f), 7.0f, 4.0f);
        g.setColour (selectionColour.withAlpha (0.25f));
        g.drawRoundedRectangle (r.expanded (0.5f), 6.0f, 2.0f);
        g.setColour (selectionColour);
        borderWidth = 1.5f;
    }
    else
    {
        g.setColour (look.colour.withAlpha (0.4f));
    }
    g.drawRoundedRectangle (r, 6.0f, borderWidth);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (layout.badge, 3.0f);

    if (look.hasSample)
        drawMiniWaveform (g, layout.waveform, look.sample, look.overview);
}

void PadComponent::paintText (juce::Graphics& g, const Layout& layout, const StaticLook& look) const
{
    // The pad's hue at full brightness, with the saturation held to 0.45, so the number reads on
    // the dark badge with any pad colour.
    g.setColour (look.colour.withSaturation (juce::jmin (look.colour.getSaturation(), 0.45f)).withBrightness (1.0f));
    g.setFont (juce::Font (layout.numberSize, juce::Font::bold));
    g.drawText (juce::String (padIndex + 1), layout.badge, juce::Justification::centred, true);

    g.setColour (Palette::text);
    g.setFont (juce::Font (layout.numberSize * 0.9f, juce::Font::bold));
    g.drawText (noteText (look.note), layout.note, juce::Justification::centredRight, true);

    // The missing mark takes precedence over the level, as both use the outline's area. The level
    // is the one drawMiniWaveform() stored, so it is shown only once a sample has been measured.
    if (look.missing)
        paintMissingMark (g, layout);
    else if (look.hasSample && miniWaveformSample != nullptr && miniWaveformPeak < quietLevel)
    {
        // The outline fills the tile at any level: a quiet sample says how quiet.
        const juce::Font font (layout.numberSize * 0.85f, juce::Font::bold);
        const auto text = SampleLevel::text (miniWaveformPeak);
        const float width = font.getStringWidthFloat (text) + 6.0f;
        const juce::Rectangle<float> plate (layout.waveform.getRight() - width, layout.waveform.getY(), width, layout.numberSize + 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRoundedRectangle (plate, 3.0f);
        g.setColour (Palette::text);
        g.setFont (font);
        g.drawText (text, plate, juce::Justification::centred, false);
    }

    g.setColour (Palette::text);
    g.setFont (juce::Font (layout.nameSize, juce::Font::bold));
    g.drawText (look.name, layout.nameArea, juce::Justification::centredBottom, true);
}

void PadComponent::drawMiniWaveform (juce::Graphics& g, juce::Rectangle<float> area, LoadedSample::Ptr sample,
                                     const std::shared_ptr<const SampleOverview>& overview) const
{
    if (sample == nullptr || sample->buffer.getNumChannels() < 1)
        return;

    // Pressing, selecting or renaming a pad renders the layers again but leaves these three as
    // they were, so the outline is then reused. A new overview counts as a change, because a
    // streamed sample's outline can grow when it arrives.
    if (sample != miniWaveformSample || area != miniWaveformArea || overview != miniWaveformOverview)
    {
        const auto outline = SampleOutline::of (*sample, 0.0f, 1.0f, area.getWidth(), overview.get());
        // Scaled so its peak fills the area: a quiet layer of an imported kit shows its shape.
        miniWaveformPeak = SampleLevel::peakOf (*sample);
        const float scale = SampleLevel::fillScale (miniWaveformPeak) * sample->gain;
        const float mid = area.getY() + area.getHeight() * 0.5f;
        const float amp = area.getHeight() * 0.45f;
        // The larger of the two extremes serves both halves: with a scale of 2, a lowest of -0.4
        // and a highest of 0.3 give 0.8 above and below the middle. The cap at 1 keeps the shape
        // inside the area.
        const auto peakOf = [scale] (const WaveformColumns::Extremes& e) {
            return juce::jmin (1.0f, scale * juce::jmax (std::abs (e.lowest), std::abs (e.highest)));
        };

        miniWaveformPath.clear();
        // The upper edge runs left to right and the lower edge back from right to left, which
        // makes one closed shape. If no column is drawn, the path stays empty.
        for (int c = outline.drawnFrom; c < outline.drawnTo; ++c)
        {
            const juce::Point<float> point (area.getX() + (float) c, mid - amp * peakOf (outline.columns[(size_t) c]));
            if (c == outline.drawnFrom)
                miniWaveformPath.startNewSubPath (point);
            else
                miniWaveformPath.lineTo (point);
        }
        for (int c = outline.drawnTo; c-- > outline.drawnFrom;)
            miniWaveformPath.lineTo (area.getX() + (float) c, mid + amp * peakOf (outline.columns[(size_t) c]));
        miniWaveformPath.closeSubPath();

        // Frames a streamed sample does not hold: a dim baseline at their place, not stretched over.
        miniWaveformUndrawn.clear();
        const float baseline = (float) (int) mid; // on whole pixels: a sharp line
        if (outline.drawnFrom > 0)
            miniWaveformUndrawn.addRectangle (area.getX(), baseline, (float) outline.drawnFrom, 1.0f);
        // With 90 columns of which 0 to 29 are drawn, drawnTo is 30 and the baseline covers the 60
        // units from there.
        if (outline.drawnTo < (int) outline.columns.size())
            miniWaveformUndrawn.addRectangle (area.getX() + (float) outline.drawnTo, baseline,
                                              (float) ((int) outline.columns.size() - outline.drawnTo), 1.0f);

        // sample is a by-value copy and is not used below this point, so it can be moved into the
        // cache.
        miniWaveformSample = std::move (sample);
        miniWaveformOverview = overview;
        miniWaveformArea = area;
    }

    // Painted before the check for an empty path, so a sample with no column to draw still gets
    // its baseline.
    g.setColour (miniWaveformColour.withAlpha (0.35f));
    g.fillPath (miniWaveformUndrawn);

    if (miniWaveformPath.isEmpty())
        return;

    g.setColour (miniWaveformColour.withAlpha (0.4f));
    g.fillPath (miniWaveformPath);
    g.setColour (miniWaveformColour.withAlpha (0.7f));
    g.strokePath (miniWaveformPath, juce::PathStrokeType (0.8f));
}

//==============================================================================
void PadComponent::mouseDown (const juce::MouseEvent& event)
{
    // A right press neither selects nor plays here; selecting, if wanted, is up to the menu
    // handler.
    if (event.mods.isRightButtonDown())
    {
        if (onMenuRequested)
            onMenuRequested (padIndex);
        return;
    }

    // The select handler may delete this tile, for instance by rebuilding the grid. The pointer
    // then turns null, and touching a member would be a use of freed memory.
    juce::Component::SafePointer<PadComponent> self (this);
    if (onSelect)
        onSelect (padIndex);
    if (self == nullptr)
        return;

    pressed = true;
    if (onHit)
        onHit (padIndex);
    repaint();
}

void PadComponent::mouseUp (const juce::MouseEvent& event)
{
    // JUCE's mouseUp event still names the buttons held just before the release, so this matches
    // mouseDown(): a right click, which sent no onHit, sends no onRelease.
    if (event.mods.isRightButtonDown())
        return;

    // The release comes to the tile where the press began, even when the pointer has left it, so a
    // hit dragged off the tile still ends.
    pressed = false;
    if (onRelease)
        onRelease (padIndex);
    repaint();
}

//==============================================================================
bool PadComponent::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // One folder or one audio file among the paths is enough to accept the drag.
    for (const auto& path : paths)
    {
        const auto file = fileFromPath (path);
        if (file.isDirectory() || hasAudioFileExtension (file))
            return true;
    }
    return false;
}

void PadComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void PadComponent::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void PadComponent::filesDropped (const juce::StringArray& paths, int, int)
{
    // The drag ends with the drop, so the highlight goes before the handler runs.
    dragOver = false;
    repaint();

    // Only the first path is passed on; one that is not absolute arrives as an empty juce::File.
    if (! paths.isEmpty() && onFileDropped)
        onFileDropped (padIndex, fileFromPath (paths[0]));
}
