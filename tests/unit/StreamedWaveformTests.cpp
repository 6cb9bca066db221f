#include "editor/PadComponent.h"
#include "editor/SampleLevel.h"
#include "editor/WaveformDisplay.h"
#include "editor/WaveformOverviews.h"

#include "pad/DrumPad.h"

#include "support/ComponentImages.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <sys/stat.h>

// A long sample that streams draws at its true time scale: its whole length spans the drawing,
// the part in memory at its place, the rest not stretched over.
namespace
{
    constexpr double rate = 44100.0;
    constexpr double seconds = 3.0;

    // Full scale decaying as e^-t, its sign flipping every frame so that any few frames of a column
    // show its level: a level that says where in the sample a column is.
    float levelAt (double t) { return std::exp ((float) -t); }

    struct LongSampleFixture
    {
        LongSampleFixture()
        {
            formats.registerBasicFormats();
            file = fixtures::writeWav (folder.file ("ride.wav"),
                                       fixtures::makeBuffer (1, (int) (seconds * rate), [] (int i) {
                                           return (i % 2 == 0 ? 0.8f : -0.8f) * levelAt (i / rate);
                                       }));
        }

        // A pad holding the file, streaming it (only its first part in memory) or holding it whole.
        void load (DrumPad& pad, bool streamed)
        {
            pad.streamSamplesLongerThan (streamed ? 1.0 : 0.0);
            pad.prepareToPlay (rate, 512);
            ASSERT_TRUE (pad.loadSample (file, formats));
            pad.colour = juce::Colour (0xff3366ff);
            const auto sample = pad.getDisplaySample();
            ASSERT_NE (sample, nullptr);
            ASSERT_EQ (sample->isStreamed(), streamed);
            ASSERT_EQ (sample->totalFrames(), (int) (seconds * rate));
            if (streamed)
                ASSERT_LT (sample->getNumFrames(), (int) (0.2 * rate));
        }

        fixtures::TempFolder folder;
        juce::AudioFormatManager formats;
        juce::File file;
    };

    // Waits (a bound, not a timing) until `overviews` has read every overview asked for.
    void waitForOverviews (WaveformOverviews& overviews)
    {
        for (int tries = 0; tries < 2000 && ! overviews.takeArrivals(); ++tries)
            juce::Thread::sleep (5);
    }

    // The rows of column x within [top, bottom) that differ from the same drawing without a sample.
    int drawnRows (const juce::Image& drawn, const juce::Image& empty, int x, int top, int bottom)
    {
        int rows = 0;
        for (int y = top; y < bottom; ++y)
            rows += drawn.getPixelAt (x, y) != empty.getPixelAt (x, y) ? 1 : 0;
        return rows;
    }
}

TEST (StreamedWaveform, ATileDrawsTheWholeSampleAtItsTrueTimeScale)
{
    LongSampleFixture f;
    DrumPad held, streamed, empty;
    f.load (held, false);
    f.load (streamed, true);
    empty.colour = held.colour;

    WaveformOverviews overviews;
    PadComponent heldTile (held, {}, 0), streamedTile (streamed, {}, 0), emptyTile (empty, {}, 0);
    for (auto* tile : { &heldTile, &streamedTile, &emptyTile })
    {
        tile->setSize (121, 155);
        tile->overviews = &overviews;
    }

    const auto area = heldTile.getLayout().waveform;
    const auto heldImage = images::paint (heldTile), streamedImage = images::paint (streamedTile),
               emptyImage = images::paint (emptyTile);
    waitForOverviews (overviews);
    const auto overviewImage = images::paint (streamedTile);
    EXPECT_TRUE (images::samePixels (images::paint (heldTile), heldImage)) << "a sample held whole has no overview";
    const int top = (int) area.getY(), bottom = (int) std::ceil (area.getBottom());
    const float amp = area.getHeight() * 0.45f;

    // The sample held whole: the decay's level at the tile's middle is the sample's at half its length.
    const int middle = (int) area.getCentreX();
    const double middleTime = ((double) middle - area.getX()) / area.getWidth() * seconds;
    EXPECT_NEAR (drawnRows (heldImage, emptyImage, middle, top, bottom), 2.0f * amp * levelAt (middleTime), 4.0f);

    // Streamed: the frames in memory exactly as the whole sample draws them, the rest a baseline.
    const auto sample = streamed.getDisplaySample();
    const double heldEnd = (double) (sample->heldFrom + sample->getNumFrames()) / rate;
    int drawnColumns = 0;
    for (int x = (int) area.getX() + 1; x < (int) area.getRight() - 1; ++x)
    {
        const double t = ((double) x - area.getX()) / area.getWidth() * seconds;
        const int rows = drawnRows (streamedImage, emptyImage, x, top, bottom);
        if (t + seconds / area.getWidth() < heldEnd)
        {
            EXPECT_NEAR (rows, drawnRows (heldImage, emptyImage, x, top, bottom), 2) << "column " << x << " at " << t << " s";
            ++drawnColumns;
        }
        else if (t > heldEnd + seconds / area.getWidth())
            EXPECT_LE (rows, 2) << "column " << x << " at " << t << " s";

        // Once its overview is read, all of it as the whole sample draws it.
        EXPECT_NEAR (drawnRows (overviewImage, emptyImage, x, top, bottom), drawnRows (heldImage, emptyImage, x, top, bottom), 2)
            << "column " << x << " at " << t << " s, with the overview";
    }
    EXPECT_GE (drawnColumns, 3);
}

TEST (StreamedWaveform, TheSampleEditorsDisplayDrawsTheWholeSampleAndItsEnvelopeOnItsLength)
{
    LongSampleFixture f;
    DrumPad held, streamed;
    f.load (held, false);
    f.load (streamed, true);

    constexpr int width = 400, height = 100;
    WaveformOverviews overviews;
    const auto paint = [&overviews] (LoadedSample::Ptr sample, bool envelope) {
        WaveformDisplay display;
        display.overviews = &overviews;
        display.setSize (width, height);
        display.waveColour = juce::Colour (0xffff0000);
        display.showEnvelope = envelope;
        display.envAttack = 0.3f; // with no decay and no release: the envelope peaks at 0.3 s of the sample's 1.2 s (0.4 lengths) more
        display.envDecay = 0.0f;
        display.envSustain = 1.0f;
        display.envRelease = 0.0f;
        display.setBuffer (std::move (sample), rate);
        return images::paint (display);
    };

    const auto emptyImage = paint (nullptr, false);
    const auto heldImage = paint (held.getDisplaySample(), false);
    const auto streamedImage = paint (streamed.getDisplaySample(), false);
    waitForOverviews (overviews);
    const auto overviewImage = paint (streamed.getDisplaySample(), false);
    constexpr float amp = height * 0.45f;

    const int middle = width / 2;
    EXPECT_NEAR (drawnRows (heldImage, emptyImage, middle + 3, 0, height - 20), 2.0f * amp * levelAt (seconds * (middle + 3) / width), 4.0f);

    const auto sample = streamed.getDisplaySample();
    const double heldEnd = (double) (sample->heldFrom + sample->getNumFrames()) / rate;
    for (int x = 1; x < width - 1; ++x)
    {
        if (x % (width / 8) == 0)
            continue; // a grid line
        const double t = (double) x / width * seconds;
        const int rows = drawnRows (streamedImage, emptyImage, x, 0, height - 20);
        if (t + seconds / width < heldEnd)
            EXPECT_NEAR (rows, drawnRows (heldImage, emptyImage, x, 0, height - 20), 2) << "column " << x << " at " << t << " s";
        else if (t > heldEnd + seconds / width)
            EXPECT_LE (rows, 2) << "column " << x << " at " << t << " s";
        EXPECT_NEAR (drawnRows (overviewImage, emptyImage, x, 0, height - 20), drawnRows (heldImage, emptyImage, x, 0, height - 20), 2)
            << "column " << x << " at " << t << " s, with the overview";
    }

    // The envelope's attack peak lies at 0.3 s of the 3 s sample, on both: 0.3 / (0.1 + 0.4) of the width.
    for (const bool isStreamed : { false, true })
    {
        SCOPED_TRACE (isStreamed ? "streamed" : "held whole");
        const auto image = paint (isStreamed ? streamed.getDisplaySample() : held.getDisplaySample(), true);
        int peakX = -1;
        for (int x = 0; x < width && peakX < 0; ++x)
            if (const auto c = image.getPixelAt (x, 5); c.getGreen() > 120 && c.getRed() < 60)
                peakX = x;
        EXPECT_NEAR (peakX, 0.2 * width, 4.0);
    }
}

// The overview is read from the file the sample streams from, through the same checks.
TEST (StreamedWaveform, AnOverviewHoldsTheWholeFileOrNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> change; // done to the file after the load
        bool readable;
    };
    const Case cases[] = {
        { "unchanged", [] (const juce::File&) {}, true },
        { "deleted", [] (const juce::File& file) { file.deleteFile(); }, false },
        { "rewritten with other audio", [] (const juce::File& file) {
              juce::Thread::sleep (20); // a later modification time, whatever the file system's resolution
              fixtures::writeWav (file, fixtures::constant (1, (int) (seconds * rate), 0.25f));
          }, false },
        { "cut short", [] (const juce::File& file) { file.replaceWithData ("RIFF", 4); }, false },
        { "a folder now", [] (const juce::File& file) { file.deleteFile(); file.createDirectory(); }, false },
        { "a FIFO now", [] (const juce::File& file) {
              file.deleteFile();
              ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
          }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LongSampleFixture f;
        DrumPad pad;
        f.load (pad, true);
        const auto sample = pad.getDisplaySample();
        c.change (f.file);

        const auto overview = SampleOverview::read (*sample, f.formats, nullptr);
        ASSERT_EQ (overview != nullptr, c.readable);
        EXPECT_FALSE (pad.sampleMissing.load()) << "the streamer alone marks a pad missing";
        if (overview == nullptr)
            continue;

        ASSERT_EQ (overview->numChannels(), 1);
        for (int b = 0; b < SampleOverview::buckets; ++b)
        {
            const float level = 0.8f * levelAt ((double) b / SampleOverview::buckets * seconds);
            EXPECT_NEAR (overview->at (0, b).highest, level, 1.0e-3f) << "bucket " << b;
            EXPECT_NEAR (overview->at (0, b).lowest, -level, 1.0e-3f) << "bucket " << b;
        }
    }

    // A read told to stop gives nothing.
    LongSampleFixture f;
    DrumPad pad;
    f.load (pad, true);
    const std::atomic<bool> stop { true };
    EXPECT_EQ (SampleOverview::read (*pad.getDisplaySample(), f.formats, &stop), nullptr);
}

// A streamed sample played from part-way holds the frames from just before its start: the level
// the tile and the editor state is of the frames it plays, counted from the held part's first.
TEST (StreamedWaveform, TheLevelOfASampleStreamedFromPartWayIsOfTheFramesItHolds)
{
    for (const bool loudBeforeTheStart : { false, true })
    {
        SCOPED_TRACE (loudBeforeTheStart ? "loud before the start" : "loud after the start");
        LoadedSample sample;
        sample.sampleRate = 48000.0;
        sample.buffer.setSize (2, 7360);
        sample.buffer.clear();
        sample.streamedFrames = 3 * 48000;
        sample.startFrame = 20000;
        sample.heldFrom = sample.startFrame - 160;
        // 160 held frames precede the start: only the interpolator reads them, no hit plays them.
        const int loudAt = loudBeforeTheStart ? 0 : 1000;
        for (int c = 0; c < 2; ++c)
            for (int i = loudAt; i < loudAt + 100; ++i)
                sample.buffer.setSample (c, i, 0.5f);

        EXPECT_FLOAT_EQ (SampleLevel::peakOf (sample), loudBeforeTheStart ? 0.0f : 0.5f);
    }
}
