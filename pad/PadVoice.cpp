#include "PadVoice.h"

#include "SampleInterpolator.h"

#include <algorithm>
#include <cmath>

void PadVoice::start (const LoadedSample& newSample, float newVelocity, float velocityTracking,
                      std::uint64_t newOrder) noexcept
{
    sample = &newSample;
    velocity = newVelocity;
    velocityLevel = (1.0f - velocityTracking) + velocityTracking * newVelocity;
    position = 0.0;
    envelope.start();
    active = true;
    order = newOrder;
    fadeFramesLeft = 0;
    ratioHostRate = 0.0; // a new sample may have another rate or tuning

    // A new hit through the state of an earlier one would ring with its resonance.
    for (auto& channel : filterState)
        channel[0] = channel[1] = 0.0f;
}

void PadVoice::release() noexcept
{
    if (isSounding())
        envelope.release();
}

void PadVoice::fadeOut (int frames, float volume) noexcept
{
    if (! active)
        return;

    frames = std::max (1, frames);

    if (isFading())
    {
        // Already on its way out: only ever faster, and on from where it is.
        if (frames < fadeFramesLeft)
        {
            fadeGain = currentGain (volume);
            fadeFrames = fadeFramesLeft = frames;
        }
        return;
    }

    if (envelope.level <= 0.0f)
    {
        silence(); // nothing heard yet, nothing to fade
        return;
    }

    fadeGain = currentGain (volume);
    fadeFrames = fadeFramesLeft = frames;
}

void PadVoice::silence() noexcept
{
    active = false;
    sample = nullptr;
    fadeFramesLeft = 0;
    envelope.reset();
}

float PadVoice::currentGain (float volume) const noexcept
{
    if (! active)
        return 0.0f;

    if (fadeFramesLeft > 0)
        return fadeGainNow();

    return velocityLevel * volume * sample->gain * envelope.level;
}

double PadVoice::ratioFor (const BlockSettings& settings) noexcept
{
    const float transpose = settings.transposeSemitones + sample->pitchOffset;

    if (settings.hostRate != ratioHostRate || transpose != ratioTranspose)
    {
        ratio = std::pow (2.0, (double) transpose / 12.0) * (sample->sampleRate / settings.hostRate);
        ratioTranspose = transpose;
        ratioHostRate = settings.hostRate;
    }

    return ratio;
}

void PadVoice::readFrame (const LoadedSample& s, double at, double step, float (&x)[2]) noexcept
{
    const auto& buffer = s.buffer;
    const int lastChannel = buffer.getNumChannels() - 1;

    if (step == 1.0)
    {
        // Pitch 0 at the sample's own rate: whole positions only, the frames as they are.
        const int k = (int) at;
        for (int c = 0; c < 2; ++c)
            x[c] = buffer.getReadPointer (std::min (c, lastChannel))[k];
        return;
    }

    SampleInterpolator::Kernel kernel;
    SampleInterpolator::prepare (kernel, at, step, buffer.getNumSamples());
    for (int c = 0; c < 2; ++c)
        x[c] = SampleInterpolator::apply (kernel, buffer.getReadPointer (std::min (c, lastChannel)));
}

int PadVoice::renderHeldFrames (float* left, float* right, int numSamples, double step, float gain,
                                const BlockSettings& settings) noexcept
{
    // Sustained, unfiltered, at pitch 0: a plain scaled copy of the sample, as many frames as
    // the block and the sample allow. The same arithmetic as the frame loop, so the same bits.
    if (step != 1.0 || settings.lowPassOn || envelope.stage != EnvelopeStage::Sustain)
        return 0;

    const auto& buffer = sample->buffer;
    const int k = (int) position;
    const int n = std::min (numSamples, buffer.getNumSamples() - k);
    if (n <= 0)
        return 0;

    const float held = gain * settings.envelope.sustain;
    const int lastChannel = buffer.getNumChannels() - 1;
    float* const out[2] = { left, right };
    const float pan[2] = { settings.leftGain, settings.rightGain };

    for (int c = 0; c < 2; ++c)
    {
        const float* __restrict src = buffer.getReadPointer (std::min (c, lastChannel), k);
        float* __restrict dst = out[c];
        for (int i = 0; i < n; ++i)
            dst[i] += src[i] * held * pan[c];
    }

    envelope.level = settings.envelope.sustain;
    position += (double) n;
    return n;
}

float PadVoice::lowPass (int channel, float x, const Biquad& c) noexcept
{
    auto& z = filterState[channel];
    const float y = c.b0 * x + z[0];
    z[0] = c.b1 * x - c.a1 * y + z[1];
    z[1] = c.b2 * x - c.a2 * y;
    return y;
}

void PadVoice::render (float* left, float* right, int numSamples, const BlockSettings& settings) noexcept
{
    if (! active)
        return;

    if (fadeFramesLeft > 0)
    {
        renderFade (left, right, numSamples, settings);
        return;
    }

    const double step = ratioFor (settings);
    const float level = velocityLevel * settings.volume * sample->gain;
    const float rate = (float) settings.hostRate;
    const int frames = sample->buffer.getNumSamples();
    float* const out[2] = { left, right };
    const float pan[2] = { settings.leftGain, settings.rightGain };

    for (int i = 0; i < numSamples && active; ++i)
    {
        if (const int held = renderHeldFrames (left + i, right + i, numSamples - i, step, level, settings); held > 0)
        {
            i += held - 1;
            continue;
        }

        if (! (position < (double) frames)) // also ends a voice whose pitch ratio overflowed
        {
            if (settings.oneShot)
            {
                silence();
                break;
            }

            // Past the end of a gated hit: silent frames while the release runs out.
            envelope.release();
            envelope.advance (rate, settings.envelope);
        }
        else
        {
            addFrame (out, i, step, level * envelope.advance (rate, settings.envelope), pan, settings);
        }

        if (envelope.isIdle())
            active = false; // the sample stays shown after a release

        position += step;
    }
}

void PadVoice::addFrame (float* const (&out)[2], int i, double step, float gain, const float (&pan)[2],
                         const BlockSettings& settings) noexcept
{
    float x[2];
    readFrame (*sample, position, step, x);

    for (int c = 0; c < 2; ++c)
    {
        if (settings.lowPassOn)
            x[c] = lowPass (c, x[c], settings.lowPass);
        out[c][i] += x[c] * gain * pan[c];
    }
}

void PadVoice::renderFade (float* left, float* right, int numSamples, const BlockSettings& settings) noexcept
{
    const double step = ratioFor (settings);
    const int frames = sample->buffer.getNumSamples();
    float* const out[2] = { left, right };
    const float pan[2] = { settings.leftGain, settings.rightGain };

    for (int i = 0; i < numSamples && fadeFramesLeft > 0; ++i)
    {
        if (! (position < (double) frames))
        {
            fadeFramesLeft = 0;
            break;
        }

        addFrame (out, i, step, fadeGainNow(), pan, settings);

        position += step;
        --fadeFramesLeft;
    }

    if (fadeFramesLeft == 0)
        silence();
}
