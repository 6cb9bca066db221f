// kovalto-editor-snapshot [output folder]
//
// Paints the whole plug-in window into PNG files: at its default size once with the factory kit as
// a new instance shows it and once with samples loaded, effects switched on and the meters moving; the
// loaded window also at the smallest and largest sizes; a 20-pad kit on its second bank with a
// missing sample, a pad loading and MIDI learn armed; a value being typed while a knob shows its own
// and a refused note's hint; the factory kit's streamed samples drawn whole; and the kit browser open over a loaded
// Hydrogen kit (when Debian's hydrogen-drumkits is installed). Default folder: the build folder's
// snapshots/.

#include "editor/KovaltoEditor.h"
#include "engine/KovaltoProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
    constexpr double rate = 44100.0;

    // A drum-like hit: a falling sine sweep (tone) plus noise (snap), under an exponential decay.
    juce::AudioBuffer<float> makeHit (double startHz, double endHz, double noise, double decay, juce::Random& random)
    {
        juce::AudioBuffer<float> buffer (2, (int) (0.5 * rate));
        double phase = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = i / rate;
            // Summing the phase keeps the wave continuous while the frequency falls. The excess
            // over endHz shrinks by a factor e every 1/30 s: a sweep from 160 to 45 Hz is at about
            // 87 Hz after 33 ms.
            phase += juce::MathConstants<double>::twoPi * (endHz + (startHz - endHz) * std::exp (-t * 30.0)) / rate;
            // The noise share crossfades between tone and hiss: 0.6 gives 0.4 of the sine and 0.6
            // of the random signal, so their sum stays within -1 to 1.
            const double tone = (1.0 - noise) * std::sin (phase);
            const double hiss = noise * (2.0 * random.nextDouble() - 1.0);
            const auto value = (float) (0.9 * std::exp (-t * decay) * (tone + hiss));
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }
        return buffer;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
    {
        // An output stream on an existing file appends to it, so the old file has to go first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        if (stream == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate,
                                                                              (unsigned int) buffer.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    // Prints the outcome and also returns it, so that main can go on with the other pictures after
    // a failure and still report it in the exit code.
    bool savePng (const juce::File& file, const juce::Image& image)
    {
        // Without this, a second run would append the new picture behind the old one, and viewers
        // would still show the old one.
        file.deleteFile();
        juce::PNGImageFormat png;
        auto stream = file.createOutputStream();
        const bool written = stream != nullptr && png.writeImageToStream (image, *stream);
        std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << std::endl;
        return written;
    }

    using Preparation = std::function<void (KovaltoEditor&)>;

    // `afterTick` sets what the timer would otherwise refresh from the processor.
    juce::Image paintEditor (KovaltoProcessor& processor, const Preparation& prepare, int width = KovaltoEditor::defaultWidth, int height = KovaltoEditor::defaultHeight,
                             const Preparation& afterTick = {})
    {
        KovaltoEditor editor (processor);
        editor.setSize (width, height);
        if (prepare)
            prepare (editor);

        editor.timerCallback();
        if (afterTick)
            afterTick (editor);
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File (KOVALTO_SNAPSHOT_DIR);
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    bool ok = true;

    {
        KovaltoProcessor processor;
        ok = savePng (folder.getChildFile ("editor-default-kit.png"), paintEditor (processor, {})) && ok;
    }

    {
        juce::TemporaryFile samples;
        samples.getFile().createDirectory();
        juce::Random random (7);

        KovaltoProcessor processor;
        processor.prepareToPlay (rate, 512);

        struct Hit { double startHz, endHz, noise, decay; };
        const Hit hits[] = { { 160, 45, 0.05, 6 }, { 300, 180, 0.6, 14 }, { 8000, 8000, 1.0, 40 }, { 8000, 8000, 1.0, 8 },
                             { 220, 90, 0.1, 7 }, { 260, 120, 0.1, 8 }, { 320, 150, 0.1, 9 }, { 5000, 5000, 0.9, 3 } };

        for (int i = 0; i < (int) std::size (hits); ++i)
        {
            const auto& h = hits[i];
            const auto file = samples.getFile().getChildFile ("hit" + juce::String (i) + ".wav");
            ok = writeWav (file, makeHit (h.startHz, h.endHz, h.noise, h.decay, random)) && ok;
            processor.loadSampleIntoPad (i, file);
        }

        processor.pads[0].compressorEnabled = true;
        processor.pads[0].compressorGainReduction = -7.5f;
        processor.pads[0].eqEnabled = true;
        processor.pads[0].eqLowGain = 4.0f;
        processor.pads[0].eqHighGain = -3.0f;
        processor.pads[0].reverbEnabled = true;
        processor.levelLeft = 0.42f;
        processor.levelRight = 0.35f;

        const auto holdPeaks = [] (KovaltoEditor& editor) {
            editor.masterPanel.levelMeter.peakHoldLeft = 0.6f;
            editor.masterPanel.levelMeter.peakHoldRight = 0.5f;
        };

        for (const auto& [name, width, height] : { std::tuple { "editor-loaded-samples.png", KovaltoEditor::defaultWidth, KovaltoEditor::defaultHeight },
                                                   std::tuple { "editor-loaded-samples-smallest.png", KovaltoEditor::minimumWidth, KovaltoEditor::minimumHeight },
                                                   std::tuple { "editor-loaded-samples-1920x1080.png", 1920, 1080 } })
            ok = savePng (folder.getChildFile (name), paintEditor (processor, holdPeaks, width, height)) && ok;

        // A value being typed into the pitch knob while the decay knob is held, showing its value.
        const auto showValues = [] (KovaltoEditor& editor) {
            auto& decay = editor.sampleEditorPanel.decaySlider;
            const auto centre = decay.getLocalBounds().getCentre().toFloat();
            const auto now = juce::Time::getCurrentTime();
            decay.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                               juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                               juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                               &decay, &decay, now, centre, now, 1, false));

            for (auto& entry : editor.valueEntries)
                if (&entry->getSlider() == &editor.sampleEditorPanel.pitchSlider)
                {
                    entry->openField();
                    entry->getField()->setText ("-2 st", false);
                }

            editor.padSettingsStrip.showNoteHint ("\"H9\" is no note: type 0 to 127, or a name from C-2 to G8");
        };
        ok = savePng (folder.getChildFile ("editor-typing-a-value.png"), paintEditor (processor, {}, 960, 600, showValues)) && ok;

        // The second bank of a bigger kit.
        processor.setNumPads (20);
        for (int i = 12; i < 20; ++i)
        {
            processor.pads[(size_t) i].setLabel ("Perc " + juce::String (i - 11), juce::Colour (0xff44ddff).withRotatedHue ((float) i * 0.07f));
            processor.pads[(size_t) i].midiNote = 60 + i;
        }
        processor.loadSampleIntoPad (16, samples.getFile().getChildFile ("hit5.wav"));
        processor.loadSampleIntoPad (18, samples.getFile().getChildFile ("hit2.wav"));
        processor.pads[17].samplePath = juce::File ("/home/drummer/kits/studio/perc-02.wav");
        processor.pads[17].sampleMissing = true;
        processor.pads[16].oneShot = false;
        processor.pads[16].chokeGroup = 2;

        const auto showSecondBank = [] (KovaltoEditor& editor) {
            editor.selectPad (16);
            editor.padSettingsStrip.learnButton.setToggleState (true, juce::dontSendNotification);
        };
        const auto showLoading = [] (KovaltoEditor& editor) {
            if (auto* tile = editor.padComponents[3])
            {
                tile->isLoading = true;
                tile->loadProgress = 0.6f;
            }
        };
        ok = savePng (folder.getChildFile ("editor-second-bank.png"), paintEditor (processor, showSecondBank, KovaltoEditor::defaultWidth, KovaltoEditor::defaultHeight, showLoading)) && ok;

        samples.getFile().deleteRecursively();
    }

    {
        // A new instance streams the factory kit's long samples (only their first part held),
        // drawn whole once their overviews are read.
        KovaltoProcessor processor;
        processor.prepareToPlay (rate, 512);
        const auto drawOverviews = [] (KovaltoEditor& editor) {
            editor.selectPad (0);
            // The streamed samples' overviews, read on the decoding threads, as the window's timer takes them up.
            editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            for (int tick = 0; tick < 100; ++tick)
            {
                editor.waveformOverviews.takeArrivals();
                juce::Thread::sleep (10);
            }
            for (auto* tile : editor.padComponents)
                tile->repaint();
        };
        ok = savePng (folder.getChildFile ("editor-streamed-samples.png"), paintEditor (processor, drawOverviews)) && ok;
    }

    const juce::File hydrogenKit ("/usr/share/hydrogen/data/drumkits/The Black Pearl 1.0/drumkit.xml");
    if (hydrogenKit.existsAsFile())
    {
        KovaltoProcessor processor;
        const auto openBrowser = [&hydrogenKit] (KovaltoEditor& editor) {
            editor.loadKitChosen (hydrogenKit);
            editor.waitForLoads();
            editor.timerCallback();
            editor.kitsButton.onClick();
            editor.kitBrowser.waitForSearch();
        };
        ok = savePng (folder.getChildFile ("editor-kit-browser.png"), paintEditor (processor, openBrowser)) && ok;
    }

    return ok ? 0 : 1;
}
