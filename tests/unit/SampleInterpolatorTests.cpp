/*
 * Reads noise or a constant through the interpolator in two ways, or against a value known
 * beforehand, and compares the results. An interpolator is first given its ratio, then readRun is
 * called with a position that it moves on itself, so the caller's variable is what joins one run
 * to the next. Results that come from different sums are compared within a small tolerance, while
 * frame counts, end positions and the mono and stereo reads must match exactly.
 */
#include "pad/SampleInterpolator.h"

#include <gtest/gtest.h>

#include <vector>

// The interpolator's reads against each other: wide and baseline vectors, mono and stereo, near
// the ends and inside. How it sounds (flat, no alias) is tested through a pad in the fidelity tests.

namespace
{
    // One ratio for each kernel length, pitched down to beyond two octaves up.
    const double ratios[] = { 0.5, 0.93, 1.1, 1.238, 1.5, 1.7, 2.0, 2.2, 2.7, 3.2, 4.0, 6.0 };

    // The seed fixes the samples, so a failure repeats. nextFloat's range of 0 to 1 is spread over
    // -1 to 1.
    std::vector<float> noise (int frames, int seed)
    {
        juce::Random random (seed);
        std::vector<float> samples ((size_t) frames);
        for (auto& s : samples)
            s = random.nextFloat() * 2.0f - 1.0f;
        return samples;
    }

    struct Read
    {
        std::vector<float> left, right;
        double endPosition = 0.0;
    };

    // Every frame from `position` to the sample's end, in runs of `run` frames.
    Read readAll (const SampleInterpolator& interpolator, const float* const (&source)[2], int frames,
                  double position, double step, int run = 64)
    {
        Read read;
        // `run` must not exceed these 64 frames, and `step` must be positive or the loop has no
        // end.
        float left[64], right[64];
        for (;;)
        {
            const int n = interpolator.readRun (source, frames, position, step, run, left, right);
            read.left.insert (read.left.end(), left, left + n);
            read.right.insert (read.right.end(), right, right + n);
            // A sample that ends exactly with a full run takes one more call, which returns 0: 128
            // frames at step 1 from position 0 give 64, 64 and 0.
            if (n < run)
                break;
        }
        read.endPosition = position;
        return read;
    }

    // The ratio set here is separate from the step given to readRun; the constant test passes a
    // step that differs from it.
    SampleInterpolator forRatio (double ratio, SampleInterpolator::Vectors vectors = SampleInterpolator::Vectors::widest)
    {
        SampleInterpolator interpolator (vectors);
        interpolator.setRatio (ratio);
        return interpolator;
    }
}

TEST (SampleInterpolator, WideAndBaselineVectorsReadTheSame)
{
    for (const int frames : { 2000, 37 }) // in 37 frames the longer kernels never lie wholly inside
    {
        const auto l = noise (frames, 1), r = noise (frames, 2);
        const float* const stereo[2] = { l.data(), r.data() };

        for (const double ratio : ratios)
        {
            SCOPED_TRACE (testing::Message() << frames << " frames, ratio " << ratio);
            // The start lies between two frames, so the first read is already a blend. At ratio 2
            // the 37 frames give 19 reads, at 0.37, 2.37 and so on up to 36.37.
            const auto wide = readAll (forRatio (ratio), stereo, frames, 0.37, ratio);
            const auto baseline = readAll (forRatio (ratio, SampleInterpolator::Vectors::baseline), stereo, frames, 0.37, ratio);

            // The loop below indexes both reads by the size of the wide one, so a mismatch has to
            // stop here.
            ASSERT_EQ (wide.left.size(), baseline.left.size());
            EXPECT_EQ (wide.endPosition, baseline.endPosition);
            for (size_t i = 0; i < wide.left.size(); ++i)
            {
                ASSERT_NEAR (wide.left[i], baseline.left[i], 2.0e-6f) << "frame " << i;
                ASSERT_NEAR (wide.right[i], baseline.right[i], 2.0e-6f) << "frame " << i;
            }
        }
    }
}

TEST (SampleInterpolator, AMonoSampleReadsAsBothChannelsOfAStereoOne)
{
    constexpr int frames = 500;
    // `copy` holds the same values at another address. `once` passes one channel twice, as for a
    // mono sample, while `twice` passes two separate channels.
    const auto mono = noise (frames, 3), copy = mono;
    const float* const once[2] = { mono.data(), mono.data() };
    const float* const twice[2] = { mono.data(), copy.data() };

    for (const auto vectors : { SampleInterpolator::Vectors::widest, SampleInterpolator::Vectors::baseline })
    {
        for (const double ratio : ratios)
        {
            SCOPED_TRACE (testing::Message() << "ratio " << ratio);
            const auto interpolator = forRatio (ratio, vectors);
            const auto fromMono = readAll (interpolator, once, frames, 0.0, ratio);
            const auto fromStereo = readAll (interpolator, twice, frames, 0.0, ratio);
            EXPECT_EQ (fromMono.left, fromStereo.left);
            EXPECT_EQ (fromMono.right, fromStereo.left);
            EXPECT_EQ (fromStereo.right, fromStereo.left);
        }
    }
}

TEST (SampleInterpolator, ReadsNearTheEndsAsIfSilenceSurroundedTheSample)
{
    // The same frames with silence around them, read where every kernel lies inside.
    constexpr int frames = 300, margin = 100;
    const auto l = noise (frames, 4), r = noise (frames, 5);
    // The right side is copied while everything is still zero; the noise goes in afterwards and
    // leaves 100 silent frames at either end.
    std::vector<float> paddedLeft (frames + 2 * margin, 0.0f), paddedRight = paddedLeft;
    std::copy (l.begin(), l.end(), paddedLeft.begin() + margin);
    std::copy (r.begin(), r.end(), paddedRight.begin() + margin);
    const float* const bare[2] = { l.data(), r.data() };
    const float* const surrounded[2] = { paddedLeft.data(), paddedRight.data() };

    for (const auto vectors : { SampleInterpolator::Vectors::widest, SampleInterpolator::Vectors::baseline })
    {
        for (const double ratio : ratios)
        {
            SCOPED_TRACE (testing::Message() << "ratio " << ratio);
            const auto interpolator = forRatio (ratio, vectors);
            const auto read = readAll (interpolator, bare, frames, 0.25, ratio);

            // Position 0.25 of the bare sample is 100.25 in the padded one.
            double position = 0.25 + margin;
            for (size_t i = 0; i < read.left.size(); ++i, position += ratio)
            {
                float left, right;
                // readRun moves the position it is given, so it gets a copy and the loop alone
                // steps `position`.
                double at = position;
                ASSERT_EQ (interpolator.readRun (surrounded, frames + 2 * margin, at, ratio, 1, &left, &right), 1);
                ASSERT_NEAR (read.left[i], left, 2.0e-6f) << "frame " << i;
                ASSERT_NEAR (read.right[i], right, 2.0e-6f) << "frame " << i;
            }
        }
    }
}

TEST (SampleInterpolator, ReadsAConstantAsItselfAtEveryPhase)
{
    constexpr int frames = 400;
    const std::vector<float> constant (frames, 0.25f);
    const float* const source[2] = { constant.data(), constant.data() };

    for (const double ratio : ratios)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << ratio);
        // 50 runs of 64 steps cover 3200 / 97, about 33 frames, from 150 to 183. That is far from
        // both ends, where the silence around the sample would change the value.
        const double step = 1.0 / 97.0; // every phase and the blends between them
        double position = 150.0;
        float left[64], right[64];
        for (int run = 0; run < 50; ++run)
        {
            ASSERT_EQ (forRatio (ratio).readRun (source, frames, position, step, 64, left, right), 64);
            // A constant comes back unchanged only if the kernel's weights add up to 1 at that
            // phase.
            for (int i = 0; i < 64; ++i)
                ASSERT_NEAR (left[i], 0.25f, 1.0e-6f) << "at " << position;
        }
    }
}

TEST (SampleInterpolator, ARunStopsAtTheSampleEndOrItsLength)
{
    struct Case
    {
        double start, step;
        int frames, count;
    };

    // At 99.5 one frame is read and the position becomes 100; at 100 nothing is read and the
    // position stays. From 3 by 2 with a length of 2, two frames are read and the position ends at
    // 7, short of the sample's 10 frames.
    const Case cases[] = {
        { 0.0, 1.238, 100, 64 },  // ends first
        { 0.0, 1.238, 1000, 64 }, // the run's length first
        { 99.5, 0.5, 100, 64 },   // one frame left
        { 100.0, 0.5, 100, 64 },  // none
        { 3.0, 2.0, 10, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "from " << c.start << " by " << c.step << " in " << c.frames);
        const auto samples = noise (c.frames, 6);
        const float* const source[2] = { samples.data(), samples.data() };

        // The position moves on by the same additions as a voice stepping frame by frame.
        int expected = 0;
        double expectedEnd = c.start;
        for (; expected < c.count && expectedEnd < c.frames; ++expected)
            expectedEnd += c.step;

        float left[64], right[64];
        double position = c.start;
        EXPECT_EQ (forRatio (c.step).readRun (source, c.frames, position, c.step, c.count, left, right), expected);
        // Exact equality works because both sides add the step once per frame; start + expected *
        // step could round differently.
        EXPECT_EQ (position, expectedEnd);
    }
}
