#include "RenderFixtures.h"

#include "demogroove/DemoGroove.h"
#include "engine/DefaultKit.h"
#include "engine/KovaltoProcessor.h"
#include "factorykit/FactoryKit.h"
#include "render/RenderCommand.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace renderfixtures;

namespace
{
    // A kit file whose twelve default pads all play a one-frame click with no attack ramp.
    juce::File writeClickKit (const juce::File& folder, double sampleRate)
    {
        const auto click = fixtures::writeWav (folder.getChildFile ("click.wav"), fixtures::click (1, 16), sampleRate, 32);
        juce::XmlElement kit ("KovaltoKit");
        kit.setAttribute ("version", "1.0");
        kit.setAttribute ("numPads", 12);

        for (int i = 0; i < 12; ++i)
        {
            auto* pad = kit.createNewChildElement ("Pad");
            pad->setAttribute ("index", i);
            pad->setAttribute ("attack", 0.0);
            pad->setAttribute ("samplePath", click.getFullPathName());
        }

        const auto file = folder.getChildFile ("click.drumkit");
        kit.writeTo (file);
        return file;
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    bool sameBytes (const juce::File& a, const juce::File& b)
    {
        juce::MemoryBlock x, y;
        return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
    }
}

TEST (RenderProgram, TwoRunsWriteBitIdenticalFiles)
{
    fixtures::TempFolder folder;
    const auto kit = writeClickKit (folder.path(), 44100.0);
    const auto midi = writeMidi (folder.file ("groove.mid"), DemoGroove::build (2));

    // The mixes at each bit depth, and the stems once.
    for (const auto* bits : { "16", "24", "32" })
    {
        const bool stems = juce::String (bits) == "32";
        const auto first = folder.file (juce::String ("first-") + bits + ".wav");
        const auto second = folder.file (juce::String ("second-") + bits + ".wav");

        for (const auto& out : { first, second })
        {
            juce::StringArray arguments { "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--kit",
                                          kit.getFullPathName(), "--rate", "48000", "--bit-depth", bits };
            if (stems)
                arguments.add ("--stems");

            const auto run = runRenderer (arguments);
            ASSERT_EQ (run.exitCode, 0) << run.output;
        }

        EXPECT_TRUE (sameBytes (first, second)) << bits << "-bit";

        if (! stems)
        {
            const auto mix = readWav (first);
            EXPECT_GT (mix.getMagnitude (0, mix.getNumSamples()), 0.1f);
            continue;
        }

        EXPECT_TRUE (RenderCommand::stemFile (first, "Kick").existsAsFile());

        for (size_t bus = 1; bus < outputBusNames().size(); ++bus)
        {
            const auto a = RenderCommand::stemFile (first, outputBusNames()[bus]);
            const auto b = RenderCommand::stemFile (second, outputBusNames()[bus]);
            EXPECT_EQ (a.existsAsFile(), b.existsAsFile()) << outputBusNames()[bus];
            if (a.existsAsFile())
            {
                EXPECT_TRUE (sameBytes (a, b)) << outputBusNames()[bus];
            }
        }
    }
}

TEST (RenderProgram, StemsCarryEachPadOnItsBusAndTheMainFileOnlyWhatIsRoutedThere)
{
    fixtures::TempFolder folder;
    const auto kit = writeClickKit (folder.path(), 48000.0);
    // 120 BPM at 48 kHz: the kicks at frames 0 and 48000, the snare at 24000.
    const auto midi = writeMidi (folder.file ("kick-snare.mid"), makeMidi ({ { 1, 0, 36 }, { 1, 480, 38 }, { 1, 960, 36 } }, { { 0, 120.0 } }));
    const auto out = folder.file ("take.wav");

    const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--kit",
                                    kit.getFullPathName(), "--stems", "--bit-depth", "32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("+ 2 stems")) << run.output;

    const auto main = readWav (out);
    ASSERT_GT (main.getNumSamples(), 48000);
    EXPECT_EQ (main.getMagnitude (0, main.getNumSamples()), 0.0f);

    const auto kick = readWav (RenderCommand::stemFile (out, "Kick"));
    const auto snare = readWav (RenderCommand::stemFile (out, "Snare"));
    EXPECT_EQ (onsets (kick, 0), (std::vector<juce::int64> { 0, 48000 }));
    EXPECT_EQ (onsets (kick, 1), (std::vector<juce::int64> { 0, 48000 }));
    EXPECT_EQ (onsets (snare, 0), (std::vector<juce::int64> { 24000 }));

    for (const auto* silentBus : { "HiHat", "Toms", "Cymbals", "Perc" })
        EXPECT_FALSE (RenderCommand::stemFile (out, silentBus).exists()) << silentBus;
}

TEST (RenderProgram, PlaysTheFactoryKitWhenNoKitIsGiven)
{
    fixtures::TempFolder folder;
    const auto groove = DemoGroove::build (2);
    const auto midi = writeMidi (folder.file ("demo.mid"), groove);
    const auto out = folder.file ("demo.wav");

    int notes = 0;
    for (int t = 0; t < groove.getNumTracks(); ++t)
        for (const auto* event : *groove.getTrack (t))
            notes += event->message.isNoteOn() ? 1 : 0;

    const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (run.output.contains ("warning")) << run.output;
    EXPECT_TRUE (run.output.contains ("kovalto-render: " + juce::String (notes) + " notes, ")) << run.output;
    EXPECT_TRUE (run.output.contains ("x real time) -> " + out.getFullPathName())) << run.output;

    const auto audio = readWav (out);
    ASSERT_EQ (audio.getNumChannels(), 2);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.2f);
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 1.0f);
}

TEST (RenderProgram, RendersAFolderOfSamplesMappedOntoThePads)
{
    fixtures::TempFolder folder;
    const auto samples = folder.file ("samples");
    samples.createDirectory();
    fixtures::writeWav (samples.getChildFile ("Kick.wav"), fixtures::constant (1, 4800, 0.5f), 48000.0);
    const auto midi = writeMidi (folder.file ("kick.mid"), makeMidi ({ { 1, 0, 36 } }, { { 0, 120.0 } }));
    const auto out = folder.file ("kick.wav");

    const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--folder",
                                    samples.getFullPathName(), "--tail", "0.2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_GT (readWav (out).getMagnitude (0, 0, 4800), 0.1f);
}
