#include "pad/SampleRateConverter.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A pad holds each sample once, at the host's rate. A new host rate makes it again from the file,
// so rate changes never pile conversion on conversion, and the file's own rate plays it exactly
// as decoded; a file that is gone or changed leaves the pad playing what it held.

namespace
{
    const float centreGain = std::cos (0.25f * juce::MathConstants<float>::pi);

    // Content up to Nyquist, where converting a converted copy differs most from converting the file.
    juce::AudioBuffer<float> noise (int channels, int frames, int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, 0.8f * (random.nextFloat() - 0.5f));
        return buffer;
    }

    // Infinite when the two differ in shape.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return std::numeric_limits<float>::infinity();

        float largest = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    }

    constexpr int fileFrames = 20000;
    const juce::AudioBuffer<float> fileAudio = noise (2, fileFrames, 1);

    // One pad of a processor, loaded with fileAudio written as a 44.1 kHz float WAV (so that
    // it decodes to exactly those values).
    struct LoadedPad
    {
        fixtures::TempFolder folder;
        KovaltoProcessor processor;
        juce::File file = folder.file ("hit.wav");

        explicit LoadedPad (double hostRate)
        {
            processor.prepareToPlay (hostRate, 512);
            writeFile (fileAudio, 44100.0);
            processor.loadSampleIntoPad (0, file);
            pad().attack = 0.0f;
        }

        void writeFile (const juce::AudioBuffer<float>& audio, double rate) const
        {
            fixtures::writeWav (file, audio, rate, 32);
        }

        void changeRate (double rate)
        {
            processor.releaseResources();
            processor.prepareToPlay (rate, 512);
        }

        DrumPad& pad() { return processor.pads[0]; }
        LoadedSample::Ptr played() { return pad().getDisplaySample(); }

        // The file at `rate` as a load would make it.
        juce::AudioBuffer<float> fileAt (double rate)
        {
            const auto decoded = LoadedSample::decode (file, processor.formatManager);
            return rate == decoded->sampleRate ? decoded->buffer : SampleRateConverter::convert (decoded->buffer, decoded->sampleRate, rate);
        }
    };
}

TEST (HostRateChange, ConvertsEachRateFromTheFileAndPlaysItsOwnRateAsDecoded)
{
    LoadedPad p (44100.0);

    for (const double rate : { 96000.0, 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        p.changeRate (rate);
        const auto sample = p.played();
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->sampleRate, rate);
        EXPECT_EQ (sample->isConverted(), rate != 44100.0);
        EXPECT_LE (largestDifference (sample->buffer, p.fileAt (rate)), 1.0e-6f);

        // The same rate again, as hosts do: nothing is converted or published.
        const auto set = p.pad().getSampleSet();
        p.changeRate (rate);
        EXPECT_EQ (p.pad().getSampleSet(), set);
    }

    EXPECT_EQ (largestDifference (p.played()->buffer, fileAudio), 0.0f) << "not the file as decoded";

    p.pad().trigger (1.0f);
    const auto out = harness::renderPad (p.pad(), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), fileAudio.getSample (0, i) * centreGain) << "frame " << i;
}

TEST (HostRateChange, KeepsThePadSoundingWhenItsFileIsGoneOrChanged)
{
    struct Case
    {
        const char* change;
        std::function<void (const LoadedPad&)> apply;
    };

    const Case cases[] = {
        { "deleted", [] (const LoadedPad& p) { p.file.deleteFile(); } },
        { "other audio of the same length", [] (const LoadedPad& p) { p.writeFile (noise (2, fileFrames, 2), 44100.0); } },
        { "the same audio at another rate", [] (const LoadedPad& p) { p.writeFile (fileAudio, 48000.0); } },
        { "the same audio but mono", [] (const LoadedPad& p) { p.writeFile (noise (1, fileFrames, 1), 44100.0); } },
        { "a frame shorter", [] (const LoadedPad& p) {
              juce::AudioBuffer<float> shorter (2, fileFrames - 1);
              for (int c = 0; c < 2; ++c)
                  shorter.copyFrom (c, 0, fileAudio, c, 0, fileFrames - 1);
              p.writeFile (shorter, 44100.0);
          } },
        { "no longer audio", [] (const LoadedPad& p) { p.file.replaceWithText ("RIFF, but nothing after"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        LoadedPad p (48000.0);
        const auto held = p.played();
        ASSERT_TRUE (held->isConverted());
        c.apply (p);

        // Made from the copy the pad held, not from what the file holds now.
        p.changeRate (96000.0);
        const auto sample = p.played();
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->sampleRate, 96000.0);
        EXPECT_LE (largestDifference (sample->buffer, SampleRateConverter::convert (held->buffer, 48000.0, 96000.0)), 1.0e-6f);

        p.pad().trigger (1.0f);
        const auto out = harness::renderPad (p.pad(), 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (0, i), sample->buffer.getSample (0, i) * centreGain) << "frame " << i;
        EXPECT_GT (out.getMagnitude (0, 0, 512), 0.1f);

        // Once the file is back as it was, the next rate is made from it again.
        p.writeFile (fileAudio, 44100.0);
        p.changeRate (44100.0);
        EXPECT_EQ (largestDifference (p.played()->buffer, fileAudio), 0.0f);
    }
}

TEST (HostRateChange, ASampleTwoPadsShareIsConvertedOnceAndStaysShared)
{
    fixtures::TempFolder folder;
    const auto file = fixtures::writeWav (folder.file ("shared.wav"), noise (1, 4410, 3), 44100.0, 32);
    KovaltoProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    auto kit = processor.describeKit();
    kit.pads[0].sample = { file, {} };
    kit.pads[1].sample = { file, {} };
    ASSERT_EQ (processor.applyKit (kit, KovaltoProcessor::FailedSamples::keepTheirPaths).padsLoaded, 2);

    for (const double rate : { 48000.0, 96000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        processor.prepareToPlay (rate, 512);
        const auto first = processor.pads[0].getDisplaySample();
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->sampleRate, rate);
        EXPECT_EQ (first, processor.pads[1].getDisplaySample());
    }
}
