#include "editor/PadComponent.h"

#include "pad/DrumPad.h"

#include "support/ComponentImages.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys middle { juce::ModifierKeys::middleButtonModifier };
    const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

    // A pad holding two seconds of a constant 0.5, prepared for audio, shown by a 121 × 155 tile.
    struct TileFixture
    {
        TileFixture()
        {
            formats.registerBasicFormats();
            const auto file = fixtures::writeWav (folder.file ("hit.wav"), fixtures::constant (1, 88200, 0.5f));
            EXPECT_TRUE (pad.loadSample (file, formats));
            pad.prepareToPlay (44100.0, 512);
            pad.colour = juce::Colour (0xff3366ff);
            pad.name = "Snare";

            tile.onSelect = [this] (int index) { selected.push_back (index); };
            tile.onHit = [this] (int) { pad.requestTrigger (1.0f); };
            tile.onRelease = [this] (int) {
                if (! pad.oneShot.load())
                    pad.requestStop();
            };
            tile.setSize (121, 155);
        }

        // What the audio thread would do next: run the pad for `seconds`.
        void render (double seconds)
        {
            juce::AudioBuffer<float> out (2, 512);
            // Whole blocks only, so the time is rounded up: 0.01 s is 441 frames and renders one
            // block of 512, while 0.5 s is 22050 frames and takes 44.
            for (int done = 0; done < (int) (seconds * 44100.0); done += 512)
            {
                out.clear();
                pad.renderNextBlock (out, 0, 512);
            }
        }

        void press (juce::ModifierKeys buttons) { tile.mouseDown (images::mouseEvent (tile, buttons)); }
        void release (juce::ModifierKeys buttons) { tile.mouseUp (images::mouseEvent (tile, buttons)); }

        fixtures::TempFolder folder;
        juce::AudioFormatManager formats;
        DrumPad pad;
        std::vector<std::pair<int, juce::File>> dropped;
        std::vector<int> selected;
        // Declared last because it refers to pad and its callback writes to dropped; on
        // destruction the tile therefore goes first. The callback captures this, so a fixture has
        // to stay where it was built. Index 4 is what both callbacks must report.
        PadComponent tile { pad, [this] (int index, const juce::File& file) { dropped.emplace_back (index, file); }, 4 };
    };
}

TEST (PadComponent, LayoutScalesWithTheTileAndFloorsItsText)
{
    DrumPad pad;
    PadComponent tile (pad, {}, 0);

    tile.setSize (40, 100);
    // Both text sizes sit on their floor of 9 here, and the badge follows from that: 9 + 8 = 17
    // wide and 9 + 4 = 13 high. An inset of 2 on every side leaves 36 × 96 for the tile.
    auto layout = tile.getLayout();
    EXPECT_EQ (layout.tile, juce::Rectangle<float> (2, 2, 36, 96));
    EXPECT_FLOAT_EQ (layout.numberSize, 9.0f);
    EXPECT_FLOAT_EQ (layout.nameSize, 9.0f);
    EXPECT_EQ (layout.badge, juce::Rectangle<float> (7, 6, 17, 13));
    EXPECT_EQ (layout.waveform, juce::Rectangle<float> (7, 21, 26, 45));
    EXPECT_EQ (layout.nameArea, juce::Rectangle<float> (7, 5, 26, 90));

    // The grid cell of the default window.
    tile.setSize (121, 155);
    layout = tile.getLayout();
    // The inset leaves 117 of the 121 pixels, in line with the scale of 1.17. The text is now
    // above its floor, at about 15.2 and 16.4.
    EXPECT_FLOAT_EQ (layout.numberSize, 13.0f * 1.17f);
    EXPECT_FLOAT_EQ (layout.nameSize, 14.0f * 1.17f);
    EXPECT_FLOAT_EQ (layout.badge.getWidth(), 13.0f * 1.17f + 8.0f);
    EXPECT_FLOAT_EQ (layout.badge.getHeight(), 13.0f * 1.17f + 4.0f);

    // Too small for anything: no negative sizes.
    tile.setSize (3, 3);
    // An inset of 2 on both sides would make a 3-pixel tile -1 wide, so the areas have to stop at
    // zero.
    layout = tile.getLayout();
    for (const auto& area : { layout.tile, layout.badge, layout.waveform, layout.nameArea })
    {
        EXPECT_GE (area.getWidth(), 0.0f);
        EXPECT_GE (area.getHeight(), 0.0f);
    }
}

TEST (PadComponent, LeftOrMiddlePressSelectsAndPlaysThePad)
{
    for (const auto& buttons : { left, middle })
    {
        TileFixture f;
        f.press (buttons);
        EXPECT_EQ (f.selected, std::vector<int> { 4 });
        EXPECT_TRUE (f.tile.isPressed());

        f.render (0.01);
        EXPECT_TRUE (f.pad.playing.load());
    }
}

TEST (PadComponent, RightButtonDoesNothing)
{
    TileFixture f;
    // Kept for a pixel-by-pixel comparison after the press, so a right click may not even change
    // the fill.
    const auto before = images::paint (f.tile);

    f.press (right);
    EXPECT_TRUE (f.selected.empty());
    EXPECT_FALSE (f.tile.isPressed());
    f.render (0.01);
    EXPECT_FALSE (f.pad.playing.load());

    const auto after = images::paint (f.tile);
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            ASSERT_EQ (before.getPixelAt (x, y).getARGB(), after.getPixelAt (x, y).getARGB());

    // A right click during a held press doesn't end it.
    f.pad.oneShot = false;
    // On a gate pad, a release that got through would put the envelope in Release, so finding it
    // in Sustain below shows that the right button's mouse-up was ignored.
    f.press (left);
    f.render (0.01);
    f.release (right);
    EXPECT_TRUE (f.tile.isPressed());
    f.render (0.01);
    EXPECT_EQ (f.pad.newestVoice().envelope.stage, EnvelopeStage::Sustain);
}

TEST (PadComponent, ReleaseStopsOnlyAGatePad)
{
    struct Case { bool oneShot; bool playingAfterRelease; };
    for (const auto& c : { Case { true, true }, Case { false, false } })
    {
        SCOPED_TRACE (c.oneShot ? "one-shot" : "gate");
        TileFixture f;
        f.pad.oneShot = c.oneShot;
        f.press (left);
        f.render (0.05);
        f.release (left);
        EXPECT_FALSE (f.tile.isPressed());

        f.render (0.02);
        // One comparison covers both modes: the gate pad has to be in Release and the one-shot pad
        // must not be. Two blocks, about 23 ms, have passed since the mouse-up, so the 50 ms
        // release is still running.
        EXPECT_EQ (f.pad.newestVoice().envelope.stage == EnvelopeStage::Release, ! c.oneShot);
        f.render (0.5); // well past the 50 ms release, well before the two-second sample ends
        EXPECT_EQ (f.pad.playing.load(), c.playingAfterRelease);
    }
}

TEST (PadComponent, AcceptsDragsOfFoldersAndAudioFiles)
{
    fixtures::TempFolder folder;
    const auto dir = folder.path().getFullPathName();
    const auto text = folder.file ("notes.txt").getFullPathName();

    struct Case { const char* name; juce::StringArray paths; bool interested; };
    // Audio files are recognised by their extension and need not exist: none of those named here
    // is created. A folder does have to exist, a file path has to be absolute, and one suitable
    // path anywhere in the list is enough.
    const Case cases[] = {
        { "audio file", { folder.file ("kick.wav").getFullPathName() }, true },
        { "upper-case extension", { folder.file ("KICK.WAV").getFullPathName() }, true },
        { "every accepted type", { folder.file ("a.aiff").getFullPathName(), folder.file ("b.aif").getFullPathName() }, true },
        { "mp3", { folder.file ("loop.Mp3").getFullPathName() }, true },
        { "folder", { dir }, true },
        { "text file", { text }, false },
        { "text file first, then audio", { text, folder.file ("snare.flac").getFullPathName() }, true },
        { "missing folder", { folder.file ("nothing-here").getFullPathName() }, false },
        { "extension only as a word", { folder.file ("wav").getFullPathName() }, false },
        { "relative path", { "kick.wav" }, false },
        { "nothing", {}, false },
    };

    DrumPad pad;
    PadComponent tile (pad, {}, 0);
    for (const auto& c : cases)
        EXPECT_EQ (tile.isInterestedInFileDrag (c.paths), c.interested) << c.name;
}

TEST (PadComponent, DropHandsOnTheFirstPathAndEndsTheHover)
{
    TileFixture f;
    const auto text = f.folder.file ("notes.txt");
    const auto audio = f.folder.file ("snare.wav");
    const juce::StringArray paths { text.getFullPathName(), audio.getFullPathName() };

    f.tile.fileDragEnter (paths, 10, 10);
    EXPECT_TRUE (f.tile.isDragOver());
    f.tile.fileDragExit (paths);
    EXPECT_FALSE (f.tile.isDragOver());

    // A drop comes without a drag exit before it, so filesDropped has to end the hover itself.
    f.tile.fileDragEnter (paths, 10, 10);
    f.tile.filesDropped (paths, 10, 10);
    EXPECT_FALSE (f.tile.isDragOver());
    ASSERT_EQ (f.dropped.size(), 1u);
    EXPECT_EQ (f.dropped[0].first, 4);
    // The first path is passed on although it is a text file and the second is audio: the tile
    // does not filter, so the receiver has to cope with unsuitable files.
    EXPECT_EQ (f.dropped[0].second, text);

    // An empty list has no first path, so the callback must not run and the count stays at 1.
    f.tile.filesDropped ({}, 10, 10);
    EXPECT_EQ (f.dropped.size(), 1u);
}

TEST (PadComponent, FillShowsTheFirstTrueFlag)
{
    // Alpha of the tile's fill in an empty corner, with the flags of each state set.
    const auto fillAlpha = [] (bool selected, bool dragOver, bool pressed)
    {
        TileFixture f;
        f.tile.isSelected = selected;
        if (dragOver)
            f.tile.fileDragEnter ({ f.folder.path().getFullPathName() }, 0, 0);
        if (pressed)
            f.press (left);
        return images::paint (f.tile).getPixelAt (12, 115).getFloatAlpha();
    };

    const float plain = fillAlpha (false, false, false);
    const float selected = fillAlpha (true, false, false);
    const float dragOver = fillAlpha (true, true, false);
    const float pressed = fillAlpha (true, true, true);
    EXPECT_LT (plain, selected);
    EXPECT_LT (selected, dragOver);
    EXPECT_LT (dragOver, pressed);
    // Taking away a weaker flag changes nothing: the strongest one alone decides the fill, and the
    // alphas do not add up.
    EXPECT_FLOAT_EQ (fillAlpha (false, true, false), dragOver);
    EXPECT_FLOAT_EQ (fillAlpha (false, false, true), pressed);
}

TEST (PadComponent, ShowsTheSampleOutlineAndThePlayingFlash)
{
    TileFixture f;
    DrumPad empty;
    empty.colour = f.pad.colour;
    PadComponent emptyTile (empty, {}, 4);
    emptyTile.setSize (121, 155);

    // Inside the outline of a constant 0.5: the waveform centre.
    const auto area = f.tile.getLayout().waveform;
    const auto centre = area.getCentre().toInt();
    const auto withSample = images::paint (f.tile).getPixelAt (centre.x, centre.y);
    const auto withoutSample = images::paint (emptyTile).getPixelAt (centre.x, centre.y);
    EXPECT_GT (withSample.getGreen(), withoutSample.getGreen() + 30);

    // Outside the outline (drawn to fill 0.45 of the area's height each way) nothing is drawn.
    const int aboveOutline = (int) (area.getCentreY() - area.getHeight() * 0.45f) - 3;
    EXPECT_EQ (images::paint (f.tile).getPixelAt (centre.x, aboveOutline).getARGB(),
               images::paint (emptyTile).getPixelAt (centre.x, aboveOutline).getARGB());

    const auto idle = images::paint (f.tile).getPixelAt (12, 115);
    f.tile.flashLevel = 1.0f; // as the editor sets it for a hit
    const auto flashing = images::paint (f.tile).getPixelAt (12, 115);
    EXPECT_GT (flashing.getBrightness(), idle.getBrightness());
}

namespace
{
    // The component painted into an image `scale` times its size, as on a HiDPI screen.
    juce::Image paintAtScale (juce::Component& component, float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                           juce::roundToInt ((float) component.getHeight() * scale), true);
        juce::Graphics g (image);
        // Set before painting, so the component can learn the screen's scale from the graphics
        // context and draw at that resolution.
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
        return image;
    }

    juce::Image solidImage (int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, width, height, false);
        image.clear (image.getBounds(), colour);
        return image;
    }
}

TEST (PadComponent, EveryShownChangeReachesTheNextPaint)
{
    // A tile that has painted once, then sees the change, must paint what a new tile would, and
    // that must differ from before: nothing it shows may be left stale by what it keeps.
    struct Case
    {
        const char* name;
        std::function<void (TileFixture&)> changePad;
        std::function<void (PadComponent&)> setTileState; // applied to the new tile too
    };
    const Case cases[] = {
        { "renamed", [] (TileFixture& f) { f.pad.setLabel ("Clap", f.pad.colour); }, {} },
        { "recoloured", [] (TileFixture& f) { f.pad.setLabel ("Snare", juce::Colour (0xffff8800)); }, {} },
        { "another sample", [] (TileFixture& f) {
              const auto file = fixtures::writeWav (f.folder.file ("loud.wav"), fixtures::constant (1, 88200, 0.9f));
              ASSERT_TRUE (f.pad.loadSample (file, f.formats));
          }, {} },
        { "selected", {}, [] (PadComponent& tile) { tile.isSelected = true; } },
        { "drag over", {}, [] (PadComponent& tile) { tile.fileDragEnter ({}, 0, 0); } },
        { "resized", {}, [] (PadComponent& tile) { tile.setSize (140, 120); } },
        { "backdrop", {}, [] (PadComponent& tile) { tile.setBackdrop (solidImage (121, 155, juce::Colour (0xff203040)), {}); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TileFixture f;
        // This first paint gives the tile something to keep; without it a stale picture could not
        // show up below.
        const auto before = images::paint (f.tile);

        if (c.changePad)
            c.changePad (f);
        if (c.setTileState)
            c.setTileState (f.tile);
        const auto after = images::paint (f.tile);

        PadComponent fresh (f.pad, {}, 4);
        // The size comes before the tile state: the resized case then ends at 140 × 120, and the
        // backdrop is not dropped by a later resize.
        fresh.setSize (121, 155);
        if (c.setTileState)
            c.setTileState (fresh);

        EXPECT_TRUE (images::samePixels (after, images::paint (fresh)));
        // Without this, a change that had no effect would pass, since both tiles would still look
        // alike.
        EXPECT_FALSE (images::samePixels (before, after));
    }
}

TEST (PadComponent, PaintsAtTheScreensPixelScale)
{
    TileFixture f;
    const auto atOne = images::paint (f.tile);
    const auto atTwo = paintAtScale (f.tile, 2.0f);

    // What a tile would show if it kept drawing its one-to-one image, stretched.
    juce::Image stretched (juce::Image::ARGB, atTwo.getWidth(), atTwo.getHeight(), true);
    {
        juce::Graphics g (stretched);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.drawImageAt (atOne, 0, 0);
    }
    EXPECT_FALSE (images::samePixels (atTwo, stretched));

    // This tile has never painted at scale 1, so a match shows that the older tile's earlier paint
    // left no trace.
    PadComponent fresh (f.pad, {}, 4);
    fresh.setSize (121, 155);
    EXPECT_TRUE (images::samePixels (atTwo, paintAtScale (fresh, 2.0f)));

    // And back at one to one, as after moving the window to another screen.
    EXPECT_TRUE (images::samePixels (images::paint (f.tile), atOne));
}

TEST (PadComponent, BackdropMakesTheTileOpaqueWithTheSameLook)
{
    TileFixture f;
    const auto alone = images::paint (f.tile);

    // A parent's picture that differs everywhere, with the tile sitting at (30, 20) in it.
    juce::Image picture (juce::Image::RGB, 200, 200, false);
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff102030), 0.0f, 0.0f, juce::Colour (0xff80a0c0), 200.0f, 200.0f, false));
        g.fillAll();
    }
    const juce::Point<int> origin (30, 20);

    f.tile.setBackdrop (picture, origin);
    // An opaque component promises JUCE to fill all its pixels, and the parent is then not drawn
    // beneath it. That is why the tile has to paint the backdrop itself.
    EXPECT_TRUE (f.tile.isOpaque());
    const auto onBackdrop = images::paint (f.tile);

    // The tile drawn over the same pixels by its parent, as without a backdrop.
    auto expected = picture.getClippedImage (f.tile.getLocalBounds() + origin).convertedToFormat (juce::Image::ARGB);
    {
        // The clipped image refers to the picture's own pixels, but converting it from RGB to ARGB
        // makes a copy, so drawing here leaves the picture unchanged.
        juce::Graphics g (expected);
        g.drawImageAt (alone, 0, 0);
    }
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            ASSERT_TRUE (images::near (onBackdrop.getPixelAt (x, y), expected.getPixelAt (x, y), 2)) << x << ", " << y;

    // A picture that does not cover the tile would leave part of it unpainted: it is refused.
    for (const auto& at : { juce::Point<int> (80, 0), juce::Point<int> (-1, 0), juce::Point<int> (0, 46) })
    {
        // Each spot misses by one pixel: 80 + 121 and 46 + 155 both give 201, past the 200
        // available, and -1 starts before the edge. The refusal also has to drop the backdrop set
        // earlier, or the tile would still be opaque.
        f.tile.setBackdrop (picture, at);
        EXPECT_FALSE (f.tile.isOpaque());
        EXPECT_TRUE (images::samePixels (images::paint (f.tile), alone));
    }

    // Moving or resizing the tile drops it: the old spot in the picture no longer lies under it.
    for (const auto& bounds : { juce::Rectangle<int> (0, 0, 130, 155), juce::Rectangle<int> (5, 0, 121, 155) })
    {
        // The bounds go back first, because changing them after setBackdrop would drop the
        // backdrop before the step under test. The first case then changes only the size, the
        // second only the position.
        f.tile.setBounds (0, 0, 121, 155);
        f.tile.setBackdrop (picture, origin);
        f.tile.setBounds (bounds);
        EXPECT_FALSE (f.tile.isOpaque());
        // The corner lies outside the inset tile shape, so an alpha of 0 shows that no backdrop is
        // painted any more.
        EXPECT_EQ (images::paint (f.tile).getPixelAt (0, 0).getAlpha(), 0);
    }
}

// An imported kit's tile draws what a firm hit plays, as large as the tile allows, and says how
// loud it is: a soft layer peaking at -29 dB no longer draws a flat line.
TEST (PadComponent, DrawsTheVelocityHundredLayerFilledAndSaysItsLevel)
{
    fixtures::TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const float soft = juce::Decibels::decibelsToGain (-29.0f), firm = juce::Decibels::decibelsToGain (-12.0f);
    fixtures::writeWav (folder.file ("Crash_PP_1.wav"), fixtures::constant (1, 4410, soft));
    fixtures::writeWav (folder.file ("Crash_FF_1.wav"), fixtures::constant (1, 4410, firm));

    DrumPad pad;
    ASSERT_TRUE (pad.loadLayersFromFolder (folder.path(), formats));
    const auto shown = pad.getDisplaySample();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->file.getFileName(), "Crash_FF_1.wav") << "the layer velocity 100 plays";

    pad.colour = juce::Colour (0xff3366ff);
    PadComponent tile (pad, {}, 0);
    tile.setSize (121, 155);
    const auto image = images::paint (tile);
    const auto area = tile.getLayout().waveform;

    // The outline of the constant reaches (nearly) the top of the area it may fill: 90 %.
    const int x = (int) area.getCentreX();
    const int filledTop = (int) (area.getCentreY() - area.getHeight() * 0.45f) + 2;
    const int quietTop = (int) (area.getCentreY() - area.getHeight() * 0.45f * firm) - 2;
    const auto background = image.getPixelAt (x, (int) area.getY() - 1);
    EXPECT_NE (image.getPixelAt (x, filledTop).getARGB(), background.getARGB()) << "outline at its peak";
    EXPECT_GT (quietTop, filledTop + 10) << "the unscaled outline would stop far lower";

    EXPECT_TRUE (tile.getTooltip().isNotEmpty());
}
