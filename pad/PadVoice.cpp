/*
 * Plays one hit of a sample by adding its frames, scaled by envelope, volume and pan, to the
 * caller's buffers. After start(), render() picks a route: a running fade, a plain scaled read
 * while the envelope sustains unfiltered, or a run computed frame by frame. Frames come from a
 * pitched copy, the part of the sample held in memory, or a streaming ring. All routes share
 * `position`, which counts frames of the copy while copyAudio is set and frames of the sample
 * otherwise; leaveCopy() converts it. When a voice ends, its claim on the streamer must be given
 * back too.
 */
#include "PadVoice.h"

#include <algorithm>
#include <cmath>

void PadVoice::start (const LoadedSample& newSample, float newVelocity, float level, float detune,
                      const PadEnvelope::Times& times, float sampleRate, std::uint64_t newOrder,
                      const PitchedCopies::Copy* copy) noexcept
{
    // Gives back the previous hit's claim before streamId can be overwritten; otherwise nothing
    // could release it any more.
    endStream();
    sample = &newSample;
    // The claim names a frame streamOverlap before the end of the held part, not the end itself.
    // Without a streamer, or with a sample held whole, streamId stays at -1.
    if (newSample.isStreamed() && streamer != nullptr)
        streamId = streamer->claim (newSample, newSample.heldFrom + newSample.getNumFrames() - LoadedSample::streamOverlap);
    velocity = newVelocity;
    velocityLevel = level;
    detuneSemitones = detune;
    position = newSample.playStart();
    copyAudio = nullptr;
    // A copy made from another sample is ignored and the hit plays from the original. The copy's
    // transpose and host rate are kept so that ratioFor() can tell when it no longer fits.
    if (copy != nullptr && copy->original == &newSample)
    {
        const auto& frames = copy->audio->frames;
        copyAudio = copy->audio.get();
        copyFrames[0] = frames.getReadPointer (0);
        // For a mono copy this is min (1, 0), so both sides read channel 0.
        copyFrames[1] = frames.getReadPointer (std::min (1, frames.getNumChannels() - 1));
        copyEnd = copy->end;
        copyFrom = copy->from;
        copyTranspose = copy->transpose;
        copyStep = copy->step;
        copyHostRate = copy->hostRate;
        position = copy->start;
    }
    envelope.start (times, sampleRate);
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

void PadVoice::fadeOut (int frames) noexcept
{
    if (! active)
        return;

    frames = std::max (1, frames);

    if (isFading())
    {
        // Already on its way out: only ever faster, and on from where it is.
        if (frames < fadeFramesLeft)
        {
            // With 200 frames left, a request for 64 starts a new ramp from the present gain,
            // while a request for 300 changes nothing.
            fadeGain = fadeGainNow();
            fadeFrames = fadeFramesLeft = frames;
        }
        return;
    }

    // start() leaves the level at 0, so a voice choked before its first rendered frame ends here,
    // as does one still in its delay.
    if (envelope.level <= 0.0f)
    {
        silence(); // nothing heard yet, nothing to fade
        return;
    }

    // The envelope's level is frozen into the fade's starting gain. The volume setting is left out
    // because renderFade() applies it on each frame.
    fadeGain = velocityLevel * sample->gain * envelope.level;
    fadeFrames = fadeFramesLeft = frames;
}

void PadVoice::endStream() noexcept
{
    // streamId becomes non-negative only in start(), behind a null check of streamer, so this
    // relies on the streamer staying set while a claim is held.
    if (streamId >= 0)
        streamer->release (streamId);
    streamId = -1;
}

void PadVoice::leaveCopy() noexcept
{
    if (copyAudio == nullptr)
        return;
    // With copyFrom 100 and copyStep 1.5, frame 1000 of the copy is frame 1600 of the sample.
    position = copyFrom + position * copyStep;
    copyAudio = nullptr;
    // No host rate equals 0, so the next ratioFor() has to work out the ratio and hand it to the
    // interpolator.
    ratioHostRate = 0.0;
}

void PadVoice::silence() noexcept
{
    endStream();
    active = false;
    // Code that runs after a silence() must check `active` before it touches the sample.
    sample = nullptr;
    copyAudio = nullptr;
    fadeFramesLeft = 0;
    envelope.reset();
}

float PadVoice::currentGain() const noexcept
{
    if (! active)
        return 0.0f;

    if (fadeFramesLeft > 0)
        return fadeGainNow();

    return velocityLevel * sample->gain * envelope.level;
}

double PadVoice::ratioFor (const BlockSettings& settings) noexcept
{
    float transpose = settings.transposeSemitones + sample->pitchOffset;
    if (detuneSemitones != 0.0f)
        transpose += detuneSemitones;

    if (copyAudio != nullptr)
    {
        // The copy is stepped one frame at a time, so it serves only the exact transpose and host
        // rate it was made for.
        if (transpose == copyTranspose && settings.hostRate == copyHostRate)
            return 1.0;
        leaveCopy(); // the pitch moved off the copy's
    }

    if (settings.hostRate != ratioHostRate || transpose != ratioTranspose)
    {
        // An octave up for a 44.1 kHz sample on a 48 kHz host gives 2 x 0.91875 = 1.8375 sample
        // frames per output frame.
        ratio = std::pow (2.0, (double) transpose / 12.0) * (sample->sampleRate / settings.hostRate);
        interpolator.setRatio (ratio);
        ratioTranspose = transpose;
        ratioHostRate = settings.hostRate;
    }

    return ratio;
}

// `source` holds the sample's frames [from, to), while `at` counts from the sample's start and is
// moved on past what was read. A result of 0 means this window cannot serve the position, and the
// caller may try another.
int PadVoice::readWithin (const float* const (&source)[2], std::int64_t from, std::int64_t to, bool toIsEnd, double& at,
                          double step, int count, float* left, float* right) const noexcept
{
    // Frames before the sample's first are silence to the kernel, as for a sample held whole.
    if (from > 0 && at - kernelReach < (double) from)
        return 0;

    // Unless the window ends where the sample does, the kernel needs real frames beyond the
    // position, so reading stops kernelReach short and the next window takes over.
    const double last = toIsEnd ? (double) to : (double) (to - kernelReach);
    int n = 0;
    // From 4995 with a step of 2 and an end of 5000, the positions 4995, 4997 and 4999 make three
    // frames.
    for (double p = at; n < count && p < last; p += step)
        ++n;
    if (n == 0)
        return 0;

    double local = at - (double) from;
    int got = 0;
    if (step != 1.0)
        got = interpolator.readRun (source, (int) (to - from), local, step, n, left, right);
    else
        for (; got < n; ++got, local += step)
        {
            const int k = (int) local;
            left[got] = source[0][k];
            right[got] = source[1][k];
        }
    at = local + (double) from;
    return got;
}

// Fills the run from the held part first and from the ring where that cannot serve, going round
// again at each window's edge. The count falls short at the sample's end or where neither source
// has the frames.
int PadVoice::readStreamed (double& at, double step, int count, float* left, float* right) const noexcept
{
    const auto& held = sample->buffer;
    const std::int64_t end = sample->playEnd();
    const std::int64_t heldFrom = sample->heldFrom, heldTo = heldFrom + held.getNumSamples();
    const float* const heldFrames[2] = { held.getReadPointer (0), held.getReadPointer (std::min (1, held.getNumChannels() - 1)) };
    auto* ring = streamer != nullptr ? streamer->ringOf (streamId) : nullptr;

    int n = 0;
    while (n < count && at < (double) end)
    {
        int got = readWithin (heldFrames, heldFrom, std::min (heldTo, end), heldTo >= end, at, step, count - n, left + n, right + n);

        if (got == 0 && ring != nullptr)
        {
            // As much of the ring as one contiguous window holds.
            const std::int64_t first = std::max (ring->first(), (std::int64_t) at - kernelReach - 1);
            const std::int64_t last = std::min ({ ring->end(), end, first + StreamRing::guard });
            const float* window[2] {};
            if (last > first && ring->window (first, (int) (last - first), window))
                got = readWithin (window, first, last, last >= end, at, step, count - n, left + n, right + n);
        }

        if (got == 0)
            break;
        n += got;
    }
    return n;
}

// Looks ahead before a block is rendered: if the frames at hand cannot cover the block and a fade
// after it, the fade starts now, while there are still frames to fade with.
bool PadVoice::fadeIfBehind (int numSamples, double step) noexcept
{
    const std::int64_t end = sample->playEnd();
    const auto* ring = streamer != nullptr ? streamer->ringOf (streamId) : nullptr;
    const std::int64_t heldTo = sample->heldFrom + sample->getNumFrames();
    // The furthest position that can be read: the sample's end once it is at hand, otherwise
    // kernelReach short of the last frame available.
    std::int64_t readable = heldTo >= end ? end : heldTo - kernelReach;
    if (ring != nullptr && ring->end() > readable)
        readable = ring->end() >= end ? end : ring->end() - kernelReach;

    // At position 10000 with a step of 2, a block of 512 needs frames up to 11025 plus two for
    // each fade frame.
    const double needed = position + ((double) numSamples + underrunFadeFrames) * step + 1.0;
    if (readable >= end || needed <= (double) readable)
        return false;

    if (streamer != nullptr)
    {
        streamer->countUnderrun();
        lostFile = streamer->lostItsFile (streamId);
    }
    fadeOut (underrunFadeFrames);
    return true;
}

// Moves `at` rather than `position`, so a caller can read ahead on a copy of the position. A count
// below the one asked for means the frames ran out.
int PadVoice::readFrames (double& at, double step, int count, float* left, float* right) const noexcept
{
    if (sample->isStreamed() && copyAudio == nullptr)
        return readStreamed (at, step, count, left, right);

    const auto& buffer = sample->buffer;
    const bool copied = copyAudio != nullptr;
    const float* const source[2] = { copied ? copyFrames[0] : buffer.getReadPointer (0),
                                     copied ? copyFrames[1] : buffer.getReadPointer (std::min (1, buffer.getNumChannels() - 1)) };
    const int frames = copied ? copyEnd : sample->playEnd();

    if (step != 1.0)
        return interpolator.readRun (source, frames, at, step, count, left, right);

    // Pitch 0 at the sample's own rate, or its pitched copy: whole frames only, as they are.
    int n = 0;
    for (; n < count && at < (double) frames; ++n, at += step)
    {
        const int k = (int) at;
        left[n] = source[0][k];
        right[n] = source[1][k];
    }
    return n;
}

// Points `frames` at the audio where it lies, starting at frame k, and returns how many frames can
// be read there in one stretch. That may be fewer than asked for at a seam between sources; zero
// or less means none.
int PadVoice::framesInPlace (int k, int count, const float* (&frames)[2]) noexcept
{
    if (copyAudio != nullptr)
    {
        frames[0] = copyFrames[0] + k;
        frames[1] = copyFrames[1] + k;
        return std::min (count, copyEnd - k);
    }

    const int end = sample->playEnd();
    const auto& held = sample->buffer;
    const int heldTo = sample->heldFrom + held.getNumSamples();

    if (k >= sample->heldFrom && k < heldTo)
    {
        const int at = k - sample->heldFrom;
        frames[0] = held.getReadPointer (0, at);
        frames[1] = held.getReadPointer (std::min (1, held.getNumChannels() - 1), at);
        return std::min ({ count, end - k, heldTo - k });
    }

    auto* ring = sample->isStreamed() && streamer != nullptr ? streamer->ringOf (streamId) : nullptr;
    if (ring == nullptr)
        return 0;
    const int n = (int) std::min<std::int64_t> ({ count, end - k, ring->end() - k, StreamRing::guard });
    return n > 0 && ring->window (k, n, frames) ? n : 0;
}

int PadVoice::renderHeldFrames (float* left, float* right, int numSamples, double step, float gain,
                                const BlockSettings& settings) noexcept
{
    // Sustained and unfiltered: the sample read (or, at pitch 0, copied) and scaled, as many
    // frames as the block and the sample allow. The same arithmetic as the frame loop, so the
    // same bits.
    if (settings.lowPassOn || envelope.stage != EnvelopeStage::Sustain)
        return 0;

    // In the sustain stage advance() returns exactly this sustain and counts no frames, so it need
    // not be called. Grouping the products differently from renderRun() would change the rounding.
    const float held = gain * settings.envelope.sustain;
    const float pan[2] = { settings.leftGain, settings.rightGain };
    float* const out[2] = { left, right };
    int n = 0;

    if (step == 1.0)
    {
        const float* frames[2] {};
        // After leaveCopy() the position may have a fraction; cutting it off picks the same frame
        // as readFrames() does.
        n = framesInPlace ((int) position, numSamples, frames);
        if (n <= 0)
            return 0;

        for (int c = 0; c < 2; ++c)
        {
            const float* __restrict src = frames[c];
            float* __restrict dst = out[c];
            for (int i = 0; i < n; ++i)
                dst[i] += src[i] * held * pan[c];
        }
        position += (double) n;
    }
    else
    {
        float x[2][runFrames];
        n = readFrames (position, step, std::min (numSamples, runFrames), x[0], x[1]);
        if (n <= 0)
            return 0;

        for (int c = 0; c < 2; ++c)
        {
            const float* __restrict src = x[c];
            float* __restrict dst = out[c];
            for (int i = 0; i < n; ++i)
                dst[i] += src[i] * held * pan[c];
        }
    }

    // Keeps the level in step with a sustain changed during the hold, as a release or fade starts
    // from it.
    envelope.level = settings.envelope.sustain;
    return n;
}

// The recursion has no a0, so the coefficients must already be divided by it; a1 and a2 are
// subtracted.
void PadVoice::lowPass (float* left, float* right, int numFrames, const Biquad& c) noexcept
{
    // Both channels in one pass: each one's recursion waits on its previous frame, not on the other.
    float l0 = filterState[0][0], l1 = filterState[0][1], r0 = filterState[1][0], r1 = filterState[1][1];
    for (int i = 0; i < numFrames; ++i)
    {
        const float xl = left[i], yl = c.b0 * xl + l0;
        l0 = c.b1 * xl - c.a1 * yl + l1;
        l1 = c.b2 * xl - c.a2 * yl;
        left[i] = yl;

        const float xr = right[i], yr = c.b0 * xr + r0;
        r0 = c.b1 * xr - c.a1 * yr + r1;
        r1 = c.b2 * xr - c.a2 * yr;
        right[i] = yr;
    }
    // Written back so that the next run carries on where this one stopped.
    filterState[0][0] = l0;
    filterState[0][1] = l1;
    filterState[1][0] = r0;
    filterState[1][1] = r1;
}

void PadVoice::render (float* left, float* right, int numSamples, const BlockSettings& settings) noexcept
{
    if (! active)
        return;

    // The copy of a streamed sample's held part is exact up to copyEnd: the frames from there on
    // come from the stream, through the interpolator, from the same place.
    if (copyAudio != nullptr && sample->isStreamed() && position + numSamples > (double) copyEnd)
    {
        // At position 900 with copyEnd 1000, a block of 512 splits into 100 frames from the copy
        // and 412 from the sample. Neither call can split again: the first stays within copyEnd
        // and the second has no copy. If the voice ended in the first, the second returns at once.
        const int onCopy = std::max (0, (int) std::floor ((double) copyEnd - position));
        render (left, right, onCopy, settings);
        leaveCopy();
        render (left + onCopy, right + onCopy, numSamples - onCopy, settings);
        return;
    }

    // Has to follow the split above: renderFade() would take the short read at copyEnd for the end
    // of the sample and cut the fade off.
    if (fadeFramesLeft > 0)
    {
        renderFade (left, right, numSamples, settings);
        return;
    }

    // Comes before the stream check because it may leave the copy, and from then on the voice
    // depends on the stream.
    const double step = ratioFor (settings);

    if (sample->isStreamed() && copyAudio == nullptr && fadeIfBehind (numSamples, step))
    {
        // fadeOut() silences a voice whose level is still 0, and then there is no sample left to
        // render.
        if (active)
            renderFade (left, right, numSamples, settings);
        return;
    }

    const float level = velocityLevel * settings.volume * sample->gain;

    // The sustained route is tried again after every run, so it takes over soon after a decay
    // ends. renderRun() returns its full count even when the voice ends inside it, so the loop
    // moves on each time.
    for (int done = 0; done < numSamples && active;)
    {
        const int remaining = numSamples - done;
        if (const int held = renderHeldFrames (left + done, right + done, remaining, step, level, settings); held > 0)
            done += held;
        else
            done += renderRun (left + done, right + done, std::min (remaining, runFrames), step, level, settings);
    }

    // A release that runs out clears only `active`, so the claim is given back here; after
    // silence() this does nothing.
    if (! active)
        endStream();
    else
        letTheReaderMoveOn();
}

void PadVoice::letTheReaderMoveOn() noexcept
{
    if (copyAudio != nullptr)
        return; // none of the ring read yet; `position` counts frames of the copy
    // Keeps the same margin before the position as the window in readStreamed(), so the next block
    // finds the frames its kernel reaches back to.
    if (auto* ring = streamer != nullptr ? streamer->ringOf (streamId) : nullptr)
        ring->keepFrom ((std::int64_t) position - kernelReach - 1);
}

int PadVoice::renderRun (float* left, float* right, int count, double step, float level,
                         const BlockSettings& settings) noexcept
{
    float x[2][runFrames];
    // The whole run is read ahead through a copy, while `position` itself moves frame by frame
    // below and stops where the voice ends.
    double readTo = position;
    const int inside = readFrames (readTo, step, count, x[0], x[1]);

    // Filtered ahead of the frame loop: if the voice ends within the run, the filter state it
    // ran on to is never heard, as a new hit starts from a clear one.
    if (settings.lowPassOn)
        lowPass (x[0], x[1], inside, settings.lowPass);

    const float rate = (float) settings.hostRate;
    float* const out[2] = { left, right };
    const float pan[2] = { settings.leftGain, settings.rightGain };

    for (int i = 0; i < count; ++i)
    {
        if (i >= inside) // past the end; also ends a voice whose pitch ratio overflowed
        {
            // A one-shot stops at the last frame whatever its envelope is doing.
            if (settings.oneShot)
            {
                silence();
                return count;
            }

            // Past the end of a gated hit: silent frames while the release runs out.
            envelope.release();
            envelope.advance (rate, settings.envelope);
        }
        else
        {
            // The envelope advances before the frame is scaled, so the first frame of an attack is
            // already above zero.
            const float gain = level * envelope.advance (rate, settings.envelope);
            for (int c = 0; c < 2; ++c)
                out[c][i] += x[c][i] * gain * pan[c];
        }

        position += step;

        if (envelope.isIdle())
        {
            active = false; // the sample stays shown after a release
            return count;
        }
    }

    return count;
}

// The envelope stands still here, since fadeGain already holds its level. Pitch, filter, pan and
// volume still follow the settings.
void PadVoice::renderFade (float* left, float* right, int numSamples, const BlockSettings& settings) noexcept
{
    const double step = ratioFor (settings);
    const float pan[2] = { settings.leftGain, settings.rightGain };

    for (int done = 0; done < numSamples && fadeFramesLeft > 0;)
    {
        const int count = std::min ({ numSamples - done, runFrames, fadeFramesLeft });
        float x[2][runFrames];
        double readTo = position;
        const int inside = readFrames (readTo, step, count, x[0], x[1]);
        if (settings.lowPassOn)
            lowPass (x[0], x[1], inside, settings.lowPass);
        float* const out[2] = { left + done, right + done };

        for (int i = 0; i < inside; ++i)
        {
            const float gain = fadeGainNow() * settings.volume;
            for (int c = 0; c < 2; ++c)
                out[c][i] += x[c][i] * gain * pan[c];
            position += step;
            --fadeFramesLeft;
        }

        if (inside < count)
            fadeFramesLeft = 0; // the sample ended first
        done += count;
    }

    // Only a finished fade frees the voice; an unfinished one carries on in the next block from
    // the same position and gain.
    if (fadeFramesLeft == 0)
        silence();
    else
        letTheReaderMoveOn(); // a long choke fade outlasts the ring's frames
}
