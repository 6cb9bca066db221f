#include "editor/Palette.h"
#include "editor/WaveformColumns.h"
#include "editor/WaveformDisplay.h"

#include "support/ComponentImages.h"

#include <gtest/gtest.h>

namespace
{
    // Pure red keeps the wave apart from the envelope: isRed needs green below 60 and
    // isEnvelopeGreen needs it above 120, so no pixel passes both.
    const juce::Colour red { 0xffff0000 };

    // Builds a one-channel sample. An empty vector gives a buffer of length zero, which is a
    // different case from a null pointer.
    LoadedSample::Ptr sampleOf (std::vector<float> values)
    {
        LoadedSample::Ptr sample (new LoadedSample());
        sample->buffer.setSize (1, (int) values.size());
        for (size_t i = 0; i < values.size(); ++i)
            sample->buffer.setSample (0, (int) i, values[i]);
        return sample;
    }

    LoadedSample::Ptr asymmetric (int numSamples, float even, float odd)
    {
        std::vector<float> values ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
            values[(size_t) i] = (i % 2 == 0) ? even : odd;
        return sampleOf (values);
    }

    LoadedSample::Ptr alternating (int numSamples) { return asymmetric (numSamples, 1.0f, -1.0f); }

    bool isRed (juce::Colour c) { return c.getRed() > 120 && c.getGreen() < 60; }
    bool isEnvelopeGreen (juce::Colour c) { return c.getGreen() > 120 && c.getRed() < 60; }

    // Rows of column x painted in the wave colour.
    std::vector<int> redRows (const juce::Image& image, int x)
    {
        // Filled from the top down, so front() is the upper edge of the wave and back() the lower;
        // empty when the column has no red.
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            if (isRed (image.getPixelAt (x, y)))
                rows.push_back (y);
        return rows;
    }

    struct DisplayFixture
    {
        explicit DisplayFixture (int width = 400, int height = 100)
        {
            display.setSize (width, height);
            display.waveColour = red;
        }

        juce::Image paint (LoadedSample::Ptr sample)
        {
            display.setBuffer (std::move (sample), 44100.0);
            return images::paint (display);
        }

        WaveformDisplay display;
    };
}

TEST (WaveformColumns, ReadsTheWorkedCases)
{
    // Fewer samples than columns: one sample per column, samples repeated.
    const float three[] = { 0.0f, 1.0f, -0.5f };
    const auto columns = WaveformColumns::scan (three, 3, 0, 3, 26.0f);
    ASSERT_EQ (columns.size(), 26u);
    for (int c = 0; c < 26; ++c)
    {
        // Truncation picks the sample: column 8 gives 0.92 and reads sample 0, column 9 gives 1.04
        // and reads sample 1. The three samples get 9, 9 and 8 columns.
        const int i = (int) ((float) c / 26.0f * 3.0f);
        EXPECT_EQ (columns[(size_t) c].lowest, three[i]) << c;
        EXPECT_EQ (columns[(size_t) c].highest, three[i]) << c;
    }

    // Each column covers length / columns samples from its start, never past the end.
    const float ramp[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    // 10 / 3 is cut to 3 samples a column, and the starts 0, 3.33 and 6.67 to 0, 3 and 6. The last
    // column therefore ends at sample 8, and sample 9 is in no column.
    const auto wide = WaveformColumns::scan (ramp, 10, 0, 10, 3.0f);
    ASSERT_EQ (wide.size(), 3u);
    EXPECT_EQ (wide[0].lowest, 0.0f);
    EXPECT_EQ (wide[0].highest, 2.0f);
    EXPECT_EQ (wide[2].lowest, 6.0f);
    EXPECT_EQ (wide[2].highest, 8.0f);

    // A range starting inside the buffer.
    const auto offset = WaveformColumns::scan (ramp, 10, 4, 4, 2.0f);
    // Four samples from index 4 over two columns: 4 to 5, then 6 to 7.
    EXPECT_EQ (offset[0].lowest, 4.0f);
    EXPECT_EQ (offset[1].highest, 7.0f);

    // A width below one pixel leaves no whole column, and a buffer without samples has nothing to
    // read even if a range is asked for.
    EXPECT_TRUE (WaveformColumns::scan (ramp, 10, 0, 10, 0.9f).empty());
    EXPECT_TRUE (WaveformColumns::scan (ramp, 0, 0, 1, 10.0f).empty());
}

TEST (WaveformColumns, LongAudioKeepsItsShape)
{
    // A minute at 44.1 kHz: read in runs, an alternating wave still fills every column, and a
    // loud half next to a quiet half stays visible.
    constexpr int numSamples = 44100 * 60;
    std::vector<float> data ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        data[(size_t) i] = (i % 2 == 0 ? 1.0f : -1.0f) * (i < numSamples / 2 ? 0.9f : 0.2f);

    for (float width : { 120.0f, 437.0f, 1900.0f })
    {
        const auto columns = WaveformColumns::scan (data.data(), numSamples, 0, numSamples, width);
        ASSERT_EQ (columns.size(), (size_t) width);
        // Integer division, matching whole samples per column: 2646000 / 437 gives 6054.
        const double step = numSamples / (int) width;
        for (size_t c = 0; c < columns.size(); ++c)
        {
            // At width 437, column 218 starts near 1319973 and ends past the change at 1323000, so
            // it is skipped.
            const double start = (double) c / width * numSamples;
            if (start < numSamples / 2 && start + step > numSamples / 2)
                continue; // the column across the change holds both levels

            const float level = start < numSamples / 2 ? 0.9f : 0.2f;
            ASSERT_FLOAT_EQ (columns[c].highest, level) << width << " column " << c;
            ASSERT_FLOAT_EQ (columns[c].lowest, -level) << width << " column " << c;
        }
    }
}

TEST (WaveformDisplay, WithoutAudioDrawsOnlyTheBackdrop)
{
    // A null pointer and a zero-length buffer must look the same, even with the envelope switched
    // on.
    for (auto sample : { LoadedSample::Ptr(), sampleOf ({}) })
    {
        DisplayFixture fixture;
        fixture.display.showEnvelope = true;
        const auto image = fixture.paint (sample);

        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                ASSERT_FALSE (isRed (pixel) || isEnvelopeGreen (pixel)) << x << "," << y;
            }

        // The grid: seven vertical lines an eighth of the width apart, slightly lighter than the fill.
        const auto gridPixel = image.getPixelAt (50, 20);
        // x = 50 is the first grid line, 400 / 8, while x = 70 falls between two lines. Row 20
        // keeps clear of the centre line.
        const auto fillPixel = image.getPixelAt (70, 20);
        EXPECT_GT (gridPixel.getBlue(), fillPixel.getBlue());
        EXPECT_GT (image.getPixelAt (70, 50).getBlue(), image.getPixelAt (70, 46).getBlue()); // the centre line
    }
}

// Drawn scaled so that its peak fills the height (the level is written in the corner instead).
TEST (WaveformDisplay, OneSampleIsAFlatLineFilledToItsPeak)
{
    for (float v : { 0.5f, -0.8f, 1.0f, 0.0f })
    {
        SCOPED_TRACE (v);
        DisplayFixture fixture;
        const auto image = fixture.paint (sampleOf ({ v }));
        const float expectedY = 50.0f - 0.45f * 100.0f * (v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f);

        for (int x : { 5, 200, 390 })
        {
            const auto rows = redRows (image, x);
            ASSERT_FALSE (rows.empty()) << x;
            EXPECT_GE ((float) rows.front(), expectedY - 1.5f) << x;
            EXPECT_LE ((float) rows.back(), expectedY + 1.5f) << x;
        }
    }
}

TEST (WaveformDisplay, OutlineFollowsSignedExtremes)
{
    struct Case { const char* name; LoadedSample::Ptr sample; float top, bottom; };
    const Case cases[] = {
        { "alternating, twice the columns", alternating (800), 1.0f, -1.0f },
        { "alternating, a minute", alternating (44100 * 60), 1.0f, -1.0f },
        { "positive only", sampleOf (std::vector<float> (2000, 0.6f)), 0.6f, 0.6f },
        { "asymmetric", asymmetric (2000, 0.8f, -0.2f), 0.8f, -0.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DisplayFixture fixture (400, 100);
        const auto image = fixture.paint (c.sample);
        const auto rows = redRows (image, 200);
        ASSERT_FALSE (rows.empty());
        const float fill = 1.0f / juce::jmax (std::abs (c.top), std::abs (c.bottom)); // the peak fills the height
        EXPECT_NEAR ((float) rows.front(), 50.0f - 45.0f * c.top * fill, 1.5f);
        EXPECT_NEAR ((float) rows.back(), 50.0f - 45.0f * c.bottom * fill, 1.5f);
    }
}

TEST (WaveformDisplay, EnvelopeSustainLineSitsAtItsLevel)
{
    // One second at 44.1 kHz with the pad defaults: the sustain line runs from about 0.18 w to 0.91 w.
    struct Case { float sustain; float lineY; };
    // The envelope spans 40 rows either side of the middle, less than the wave's 45, so sustain 1
    // lies at row 10 and sustain 0 at row 90.
    for (const auto& c : { Case { 1.0f, 50.0f - 40.0f }, Case { 0.0f, 50.0f + 40.0f }, Case { 0.5f, 50.0f } })
    {
        SCOPED_TRACE (c.sustain);
        DisplayFixture fixture (400, 100);
        fixture.display.showEnvelope = true;
        fixture.display.envSustain = c.sustain;
        const auto image = fixture.paint (sampleOf (std::vector<float> (44100, -0.3f))); // a flat line clear of the three

        const int row = (int) c.lineY;
        // At width 400 the sustain stage covers about x = 72 to 364, which holds these three
        // points but not 50 or 380 below.
        for (int x : { 90, 200, 350 })
            EXPECT_TRUE (isEnvelopeGreen (image.getPixelAt (x, row))) << x;

        // Outside the sustain stage the line is elsewhere.
        if (c.sustain == 1.0f)
        {
            for (int x : { 50, 380 })
                EXPECT_FALSE (isEnvelopeGreen (image.getPixelAt (x, row))) << x;
        }
    }
}
