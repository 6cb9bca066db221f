/*
 * Feeds a mono mix of the input through a separate bank of delay lines for each side, then blends
 * both wet signals with the dry one in place. A block is cut into runs short enough that no line
 * wraps; for each run the smoothed parameters are written out per frame, both channels are
 * rendered, and only then is the output mixed. Line contents, positions and comb filter memory
 * carry over from run to run and block to block.
 */
#include "PadReverb.h"

namespace
{
    // Delay lengths at 44.1 kHz; the right channel's lines are longer by the stereo spread.
    constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    constexpr short allPassTunings[] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    constexpr double smoothingSeconds = 0.01;

    // The framework room's scalings of its parameters.
    constexpr float wetScale = 3.0f, dryScale = 2.0f;
    // A room size from 0 to 1 gives a comb feedback from 0.7 to 0.98, below 1 so that the tail
    // decays.
    constexpr float roomScale = 0.28f, roomOffset = 0.7f, dampingScale = 0.4f;
    constexpr float frozenGain = 0.0f, inputGainScale = 0.015f;
}

void PadReverb::DelayLine::resize (int size)
{
    // At least one frame: an empty line would make every run 0 frames long, and processStereo
    // would never advance.
    buffer.assign ((size_t) juce::jmax (1, size), 0.0f);
    index = 0;
}

void PadReverb::DelayLine::advance (int frames) noexcept
{
    // A run never goes past the end of a line, so the index lands on the size at most and one
    // subtraction brings it back to 0.
    index += frames;
    if (index >= (int) buffer.size())
        index -= (int) buffer.size();
}

PadReverb::PadReverb()
{
    // Targets come first, because prepare makes each smoothed value jump to its target; the first
    // block then starts without a ramp.
    setParameters ({});
    prepare (44100.0);
}

void PadReverb::prepare (double sampleRate)
{
    const int rate = (int) sampleRate;

    for (int c = 0; c < 2; ++c)
    {
        const int spread = c == 0 ? 0 : stereoSpread;
        // Integer arithmetic rounds down: at 48 kHz the first comb is 1214 frames long on the left
        // and 1239 on the right.
        for (int i = 0; i < numCombs; ++i)
            channels[(size_t) c].combs[(size_t) i].resize ((rate * (combTunings[i] + spread)) / 44100);
        for (int i = 0; i < numAllPasses; ++i)
            channels[(size_t) c].allPasses[(size_t) i].resize ((rate * (allPassTunings[i] + spread)) / 44100);
    }

    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (sampleRate, smoothingSeconds);

    reset();
}

// The line positions stay where they are, which makes no difference once every line holds only
// zeros. Parameter ramps are left alone too.
void PadReverb::reset() noexcept
{
    for (auto& channel : channels)
    {
        for (auto& line : channel.combs)
            std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        for (auto& line : channel.allPasses)
            std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        channel.combLowPass.fill (0.0f);
    }
}

void PadReverb::setParameters (const juce::Reverb::Parameters& p) noexcept
{
    const float wet = p.wetLevel * wetScale;
    dryGain.setTargetValue (p.dryLevel * dryScale);
    // The two gains add up to wet. Width 1 keeps each side's reverb on its own side; width 0 gives
    // both sides the same equal mix.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + p.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - p.width));

    const bool frozen = p.freezeMode >= 0.5f;
    // Frozen, the combs take no input and recirculate undamped at feedback 1, so the tail holds.
    // The input gain switches at once, while damping and feedback ramp to their targets.
    inputGain = frozen ? frozenGain : inputGainScale;
    damping.setTargetValue (frozen ? 0.0f : p.damping * dampingScale);
    feedback.setTargetValue (frozen ? 1.0f : p.roomSize * roomScale + roomOffset);
}

int PadReverb::framesBeforeAnyWrap() const noexcept
{
    // Capped by the size of the stack arrays, and at least 1 because every index stays below its
    // line's size.
    int frames = maxRun;
    for (const auto& channel : channels)
    {
        for (const auto& line : channel.combs)
            frames = juce::jmin (frames, line.framesBeforeWrap());
        for (const auto& line : channel.allPasses)
            frames = juce::jmin (frames, line.framesBeforeWrap());
    }
    return frames;
}

void PadReverb::fillParameters (Run& run, int n) noexcept
{
    const std::pair<juce::SmoothedValue<float>*, float*> values[] = {
        { &damping, run.damping }, { &feedback, run.feedback }, { &dryGain, run.dry },
        { &wetGain1, run.wet1 }, { &wetGain2, run.wet2 }
    };

    for (auto [value, out] : values)
    {
        // Reading a value moves its ramp on, so this must run exactly once per run, with the run's
        // own length. A ramp that ends midway yields its target from there on.
        if (value->isSmoothing())
            for (int i = 0; i < n; ++i)
                out[i] = value->getNextValue();
        else
            std::fill (out, out + n, value->getTargetValue());
    }
}

void PadReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    Run run;
    float input[maxRun], wetLeft[maxRun], wetRight[maxRun];

    for (int start = 0; start < numSamples;)
    {
        const int n = juce::jmin (numSamples - start, framesBeforeAnyWrap());
        float* l = left + start;
        float* r = right + start;

        fillParameters (run, n);
        for (int i = 0; i < n; ++i)
            input[i] = (l[i] + r[i]) * inputGain;

        // Both wet signals must be complete before the mix, as each output side uses both.
        renderChannel (channels[0], input, run, wetLeft, n);
        renderChannel (channels[1], input, run, wetRight, n);

        for (int i = 0; i < n; ++i)
        {
            const float dry = l[i] * run.dry[i], dryRight = r[i] * run.dry[i];
            l[i] = wetLeft[i] * run.wet1[i] + wetRight[i] * run.wet2[i] + dry;
            r[i] = wetRight[i] * run.wet1[i] + wetLeft[i] * run.wet2[i] + dryRight;
        }

        start += n;
    }
}

void PadReverb::renderChannel (Channel& channel, const float* __restrict input, const Run& run,
                               float* __restrict wet, int n) noexcept
{
    // No line wraps inside the run, so each line is a plain array here: read the sample from one
    // delay ago, write the new one in its place. Four combs side by side in one vector.
    using Lanes = float __attribute__ ((vector_size (16)));
    static_assert (numCombs == 8);

    float* c[numCombs];
    for (int j = 0; j < numCombs; ++j)
        c[j] = channel.combs[(size_t) j].here();

    const auto& low = channel.combLowPass;
    Lanes lowA = { low[0], low[1], low[2], low[3] }, lowB = { low[4], low[5], low[6], low[7] };

    for (int i = 0; i < n; ++i)
    {
        const float damp = run.damping[i], undamped = 1.0f - damp, feedbackLevel = run.feedback[i];

        const Lanes delayedA = { c[0][i], c[1][i], c[2][i], c[3][i] };
        const Lanes delayedB = { c[4][i], c[5][i], c[6][i], c[7][i] };
        // The low-pass sits inside the feedback path only: the filtered value goes back into the
        // line, while the wet sum takes the delayed samples unfiltered.
        lowA = delayedA * undamped + lowA * damp;
        lowB = delayedB * undamped + lowB * damp;
        const Lanes inA = input[i] + lowA * feedbackLevel;
        const Lanes inB = input[i] + lowB * feedbackLevel;

        c[0][i] = inA[0], c[1][i] = inA[1], c[2][i] = inA[2], c[3][i] = inA[3];
        c[4][i] = inB[0], c[5][i] = inB[1], c[6][i] = inB[2], c[7][i] = inB[3];

        const Lanes sum = delayedA + delayedB;
        wet[i] = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    }

    channel.combLowPass = { lowA[0], lowA[1], lowA[2], lowA[3], lowB[0], lowB[1], lowB[2], lowB[3] };

    for (auto& line : channel.allPasses)
    {
        float* __restrict delay = line.here();
        for (int i = 0; i < n; ++i)
        {
            // Read before its slot is overwritten. An impulse of 1 into an empty line comes out as
            // -1 at once, then as 1 one delay later, with 0.5 stored for the next round.
            const float delayed = delay[i];
            delay[i] = wet[i] + delayed * 0.5f;
            wet[i] = delayed - wet[i];
        }
    }

    // Moved only now, since the pointers taken above count from the old positions; every line
    // moves by the same n to stay in step.
    for (auto& line : channel.combs)
        line.advance (n);
    for (auto& line : channel.allPasses)
        line.advance (n);
}
