// kovalto-snapshots [output folder]
//
// Paints the editor's building blocks at their design sizes, in their various states, into PNG
// sheets, so that a person can look at them without opening a host. Default folder: the build
// folder's snapshots/.

#include "editor/KovaltoLookAndFeel.h"
#include "editor/PadComponent.h"
#include "editor/Palette.h"
#include "editor/SampleEditorPanel.h"
#include "editor/WaveformDisplay.h"

#include "pad/DrumPad.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
    constexpr double rate = 44100.0;

    // A kick-like hit: a falling sine sweep under an exponential decay, with a little click.
    juce::AudioBuffer<float> makeKick()
    {
        juce::AudioBuffer<float> buffer (2, (int) (0.6 * rate));
        double phase = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = i / rate;
            // The sweep starts at 155 Hz and falls towards 45 Hz, reaching about 50 Hz after 0.1
            // s. Adding up the phase avoids jumps while the frequency changes.
            phase += juce::MathConstants<double>::twoPi * (45.0 + 110.0 * std::exp (-t * 30.0)) / rate;
            // The click is an offset falling in a straight line from 0.3 to 0 over the first 40
            // samples, just under a millisecond. At i = 10 it adds 0.225.
            const auto value = (float) (0.9 * std::exp (-t * 6.0) * std::sin (phase) + (i < 40 ? 0.3 * (1.0 - i / 40.0) : 0.0));
            buffer.setSample (0, i, value);
            // The same wave at 80 %, so that the two channels can be told apart.
            buffer.setSample (1, i, 0.8f * value);
        }
        return buffer;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
    {
        // The stream would append to an existing file, leaving the old header in front, so any
        // earlier content is removed first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate,
                                                                              (unsigned int) buffer.getNumChannels(),
                                                                              24, {}, 0));
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    // Builds a left press that can be handed straight to mouseDown, with no window or real mouse
    // movement. It sits at the component's centre in local coordinates, and the press and event
    // share one time and place, so it counts as a single click without a drag.
    juce::MouseEvent leftPressOn (juce::Component& component)
    {
        const auto centre = component.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), centre,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, centre, now, 1, false };
    }

    // A sheet with the editor's background, onto which components are painted side by side.
    class Sheet
    {
    public:
        Sheet (int width, int height, KovaltoLookAndFeel& lookAndFeel)
            : image (juce::Image::ARGB, width, height, true), g (image)
        {
            // The gradient and the noise go on first, so that components with transparent parts
            // are shown over the editor's background.
            g.setGradientFill (juce::ColourGradient (Palette::background, 0, 0, Palette::background.darker (0.3f), 0,
                                                     (float) height, false));
            g.fillAll();
            lookAndFeel.drawNoiseTexture (g, image.getBounds());
        }

        // Shifts the origin to the component's corner and then clips to its bounds, in that order
        // because the bounds are in its own coordinates. The clip keeps a component from painting
        // over its neighbours, and the saved state undoes both for the next one. No window is
        // needed.
        void paint (juce::Component& component, int x, int y)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin ({ x, y });
            g.reduceClipRegion (component.getLocalBounds());
            component.paintEntireComponent (g, true);
        }

        // Places things as paint does, but for direct look-and-feel calls: drawIt finds the area's
        // corner at 0, 0 and cannot draw outside the area.
        template <typename Draw>
        void draw (juce::Rectangle<int> area, Draw&& drawIt)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (area.getPosition());
            g.reduceClipRegion (area.withZeroOrigin());
            drawIt (g);
        }

        // Captions are one line, 14 pixels high. Text wider than the given width ends in an
        // ellipsis.
        void caption (const juce::String& text, int x, int y, int width)
        {
            g.setColour (Palette::textDim);
            g.setFont (juce::Font (12.0f));
            g.drawText (text, x, y, width, 14, juce::Justification::centredLeft, true);
        }

        // Must stay declared before g: members are initialized in this order, and g draws into the
        // image.
        juce::Image image;
        juce::Graphics g;
    };

    // Gathers the outcome of the whole run. The flag starts true, and one failed save turns it
    // false for good, while the remaining sheets are still rendered; main turns it into the exit
    // code.
    struct Output
    {
        juce::File folder;
        bool ok = true;

        void save (const juce::String& name, const juce::Image& image)
        {
            const auto file = folder.getChildFile (name);
            // Removes the sheet of an earlier run, since the stream would otherwise write behind
            // its data.
            file.deleteFile();
            juce::PNGImageFormat png;
            auto stream = file.createOutputStream();
            const bool written = stream != nullptr && png.writeImageToStream (image, *stream);
            std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << std::endl;
            ok = ok && written;
        }
    };

    // Paints real sliders at fixed values, so that the look-and-feel is reached through the
    // slider's own painting. Each slider lives for one turn of the loop, long enough to be copied
    // onto the sheet.
    void renderKnobs (Output& out, KovaltoLookAndFeel& lookAndFeel)
    {
        Sheet sheet (560, 200, lookAndFeel);
        struct Knob { const char* type; double value; int width, height; };
        const Knob knobs[] = { { "", 0.0, 60, 60 }, { "", 0.35, 60, 60 }, { "", 1.0, 60, 60 },
                               { "dark", 0.0, 60, 60 }, { "dark", 0.7, 60, 60 }, { "", 0.5, 12, 12 },
                               { "", 0.6, 109, 45 }, { "dark", 0.4, 109, 45 }, { "", 0.5, 120, 120 } };
        int x = 10, y = 10;
        for (const auto& knob : knobs)
        {
            juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            slider.setLookAndFeel (&lookAndFeel);
            slider.setRange (0.0, 1.0);
            slider.setValue (knob.value, juce::dontSendNotification);
            // Knobs with an empty type leave the property unset, which shows how the look-and-feel
            // draws a slider that never names a type.
            if (*knob.type != 0)
                slider.getProperties().set (KovaltoLookAndFeel::knobTypeProperty, knob.type);
            slider.setSize (knob.width, knob.height);

            // With these sizes the row wraps once: the eighth knob would reach 515 + 109 = 624, so
            // it starts the second row at x = 10, y = 90.
            if (x + knob.width > 550)
            {
                x = 10;
                y += 80;
            }
            sheet.paint (slider, x, y);
            sheet.caption (juce::String (*knob.type ? "dark " : "") + juce::String (knob.value, 2), x, y + knob.height + 2, 80);
            x += knob.width + 12;
            slider.setLookAndFeel (nullptr);
        }
        out.save ("knobs.png", sheet.image);
    }

    // Calls the look-and-feel's drawing functions directly, because hover and press are plain
    // arguments there; painting the buttons as components would need a mouse over them.
    void renderButtons (Output& out, KovaltoLookAndFeel& lookAndFeel)
    {
        Sheet sheet (420, 150, lookAndFeel);

        struct State { const char* name; bool highlighted, down; };
        int x = 10;
        for (const auto& state : { State { "normal", false, false }, State { "hover", true, false },
                                   State { "down", true, true } })
        {
            juce::TextButton button ("LOAD SAMPLE");
            button.setColour (juce::TextButton::buttonColourId, Palette::accentBlue);
            button.setColour (juce::TextButton::textColourOffId, Palette::text);
            button.setSize (86, 24);
            sheet.draw ({ x, 10, 86, 24 }, [&] (juce::Graphics& g)
            {
                lookAndFeel.drawButtonBackground (g, button, Palette::accentBlue, state.highlighted, state.down);
                lookAndFeel.drawButtonText (g, button, state.highlighted, state.down);
            });
            sheet.caption (state.name, x, 38, 86);
            x += 100;
        }

        // Switches: off, on, part-way, highlighted, at two sizes.
        x = 10;
        struct Switch { const char* name; bool on; int paintsAfterFlip; bool highlighted; int height; };
        for (const auto& s : { Switch { "off", false, 0, false, 20 }, Switch { "on", true, 0, false, 20 },
                               Switch { "moving", true, 3, false, 20 }, Switch { "hover", true, 0, true, 20 },
                               Switch { "tall off", false, 0, false, 40 }, Switch { "tall on", true, 0, false, 40 } })
        {
            juce::ToggleButton toggle;
            toggle.setSize (56, s.height);
            // Starts from the opposite state so that a moving switch has something to flip from.
            // The switch is set to its final state further down in any case.
            toggle.setToggleState (! s.on, juce::dontSendNotification);
            if (s.paintsAfterFlip > 0)
            {
                // The look-and-feel is shown the switch before the flip and then after it, on an
                // image that is thrown away. With paintsAfterFlip at 3, the loop makes two paints
                // after the flip and the sheet receives the third, to catch the switch part-way.
                juce::Image scratch (juce::Image::ARGB, 56, s.height, true);
                juce::Graphics scratchGraphics (scratch);
                lookAndFeel.drawToggleButton (scratchGraphics, toggle, false, false);
                toggle.setToggleState (s.on, juce::dontSendNotification);
                for (int i = 1; i < s.paintsAfterFlip; ++i)
                    lookAndFeel.drawToggleButton (scratchGraphics, toggle, false, false);
            }
            // Switches that are not moving have not been painted yet at this point, so their first
            // paint already shows the final state.
            toggle.setToggleState (s.on, juce::dontSendNotification);
            sheet.draw ({ x, 70, 56, s.height }, [&] (juce::Graphics& g)
            {
                lookAndFeel.drawToggleButton (g, toggle, s.highlighted, false);
            });
            // All captions share y = 112, just below the tall switches, which end at 70 + 40 =
            // 110.
            sheet.caption (s.name, x, 72 + 40, 60);
            x += 66;
        }
        out.save ("buttons-and-switches.png", sheet.image);
    }

    // Paints one tile per state. Several tiles share a pad, and the pads are used again by the
    // later sheets, so each turn has to leave its pad at rest.
    void renderPadTiles (Output& out, KovaltoLookAndFeel& lookAndFeel, std::array<DrumPad, 4>& pads)
    {
        // Comes to 548 by 364 pixels: four tiles across with room to spare, and two rows with
        // their captions.
        Sheet sheet (4 * 121 + 2 * 8 + 48, 2 * 155 + 3 * 8 + 30, lookAndFeel);
        const auto noDrop = [] (int, const juce::File&) {};

        // Here pad picks the DrumPad behind the tile, while index is the number handed to the
        // tile. They are independent, so the same empty pad can appear as index 5 and as index 63.
        struct Tile { const char* name; int pad; int index; bool selected, pressed, dragOver, playing; };
        const Tile tiles[] = { { "plain", 0, 0, false, false, false, false }, { "selected", 1, 1, true, false, false, false },
                               { "pressed", 2, 2, false, true, false, false }, { "drag over", 0, 3, false, false, true, false },
                               { "playing", 1, 4, false, false, false, true }, { "no sample", 3, 5, false, false, false, false },
                               { "selected, no sample", 3, 63, true, false, false, false } };

        for (size_t i = 0; i < std::size (tiles); ++i)
        {
            const auto& t = tiles[i];
            auto& pad = pads[(size_t) t.pad];
            PadComponent tile (pad, noDrop, t.index);
            tile.setSize (121, 155);
            tile.isSelected = t.selected;
            if (t.pressed)
                tile.mouseDown (leftPressOn (tile));
            if (t.dragOver)
                tile.fileDragEnter ({ juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName() }, 0, 0);
            if (t.playing)
            {
                // Requesting the trigger is followed by rendering one block, so that the pad has
                // processed it before the tile is painted. The audio goes into a scratch buffer
                // and is dropped.
                pad.requestTrigger (1.0f);
                juce::AudioBuffer<float> block (2, 256);
                pad.renderNextBlock (block, 0, 256);
            }

            // Four tiles to a row, with 20 pixels under each row for the caption: i = 5 lands in
            // column 1 of row 1, at x = 129, y = 183.
            const int x = 8 + (int) (i % 4) * 121;
            const int y = 8 + (int) (i / 4) * (155 + 20);
            sheet.paint (tile, x, y);
            sheet.caption (t.name, x + 4, y + 156, 117);
            // Ends what a press or trigger may have started. Pad 0, for one, serves both the plain
            // and the drag-over tile.
            pad.reset();
        }

        // Seven tiles leave the eighth place free, and this narrow one goes there, 20 pixels in
        // from the column's edge.
        PadComponent small (pads[0], noDrop, 9);
        small.setSize (40, 100);
        sheet.paint (small, 8 + 3 * 121 + 20, 8 + 175);
        sheet.caption ("40 x 100", 8 + 3 * 121 + 20, 8 + 175 + 102, 80);
        out.save ("pad-tiles.png", sheet.image);
    }

    // Stacks three displays, each 78 pixels high with 24 below for its caption: the pad's sample
    // without and with the envelope, then a display with no sample. The pad must already be
    // loaded, since its display sample is read here.
    void renderWaveforms (Output& out, KovaltoLookAndFeel& lookAndFeel, DrumPad& pad)
    {
        Sheet sheet (437 + 16, 3 * (78 + 24) + 8, lookAndFeel);
        int y = 8;
        for (const bool envelope : { false, true })
        {
            WaveformDisplay display;
            display.setSize (437, 78);
            display.setBuffer (pad.getDisplaySample(), rate);
            display.waveColour = pad.colour;
            display.showEnvelope = envelope;
            display.envSustain = 0.6f;
            display.envDecay = 0.05f;
            sheet.paint (display, 8, y);
            sheet.caption (envelope ? "with envelope (sustain 0.6)" : "outline only", 8, y + 80, 300);
            y += 78 + 24;
        }

        // Gets no setBuffer call but has the envelope switched on, to show what is drawn when
        // there is no sample under it.
        WaveformDisplay empty;
        empty.setSize (437, 78);
        empty.showEnvelope = true;
        sheet.paint (empty, 8, y);
        sheet.caption ("no sample", 8, y + 80, 300);
        out.save ("waveform-display.png", sheet.image);
    }

    void renderSampleEditor (Output& out, KovaltoLookAndFeel& lookAndFeel, DrumPad& pad)
    {
        for (const auto& [name, width, height] : { std::tuple { "sample-editor-453x266.png", 453, 266 },
                                                   std::tuple { "sample-editor-453x280.png", 453, 280 },
                                                   std::tuple { "sample-editor-800x480.png", 800, 480 } })
        {
            // A new panel for each size, so no layout or view state carries over from the size
            // before. The pad is set before the size, and the sheet leaves 8 pixels around the
            // panel.
            SampleEditorPanel panel;
            panel.setPad (&pad);
            panel.setSize (width, height);
            Sheet sheet (width + 16, height + 16, lookAndFeel);
            sheet.paint (panel, 8, 8);
            out.save (name, sheet.image);
        }
    }

    // An empty sheet is enough here, because the Sheet constructor already draws the gradient and
    // the noise.
    void renderNoise (Output& out, KovaltoLookAndFeel& lookAndFeel)
    {
        Sheet sheet (300, 300, lookAndFeel);
        out.save ("noise-over-background.png", sheet.image);
    }
}

// Prepares four pads, runs the renderers over them one after the other and returns 1 if a sheet
// could not be saved, or if the folder or the kick sample could not be written.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    Output out;
    out.folder = juce::File (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                      : juce::File (KOVALTO_SNAPSHOT_DIR));
    if (! out.folder.createDirectory())
    {
        std::cerr << "cannot create " << out.folder.getFullPathName() << std::endl;
        return 1;
    }

    KovaltoLookAndFeel lookAndFeel;
    // Components that are given no look-and-feel of their own, such as the tiles and panels, are
    // drawn with the default one, so this has to come before they are painted.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // Removed again when this block ends, so the pads have to be loaded from it inside the
        // block.
        juce::TemporaryFile kickFile (".wav");
        if (! writeWav (kickFile.getFile(), makeKick()))
        {
            std::cerr << "cannot write the sample" << std::endl;
            return 1;
        }

        std::array<DrumPad, 4> pads;
        const char* names[] = { "Kick", "Snare", "Closed Hi-Hat with a long name", "Empty" };
        const juce::uint32 colours[] = { 0xffff4444, 0xffffaa00, 0xff44aaff, 0xffaa44ff };
        for (size_t i = 0; i < pads.size(); ++i)
        {
            pads[i].name = names[i];
            pads[i].colour = juce::Colour (colours[i]);
            // Same rate as the kick sample, and a block size equal to the 256 frames that
            // renderPadTiles renders at once.
            pads[i].prepareToPlay (rate, 256);
            // The fourth pad stays without a sample for the tiles that show an empty pad. The
            // other three share the same kick, whatever their names say.
            if (i < 3)
                pads[i].loadSample (kickFile.getFile(), formats);
        }

        renderKnobs (out, lookAndFeel);
        renderButtons (out, lookAndFeel);
        renderPadTiles (out, lookAndFeel, pads);
        renderWaveforms (out, lookAndFeel, pads[0]);
        renderSampleEditor (out, lookAndFeel, pads[1]);
        renderNoise (out, lookAndFeel);
    }

    // The default is only a pointer to a local of main, so it is taken back before that object is
    // destroyed. The pads are already gone, as their block has ended.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return out.ok ? 0 : 1;
}
