/*
 * Steps a gain curve one frame per call, as a state machine whose stage, level and frame count
 * carry over between calls. Each call works out the frame's level first and then decides the stage
 * of the next frame. The times are passed in afresh on every call, so a changed setting acts in
 * the middle of a note.
 */
#include "PadEnvelope.h"

#include <algorithm>
#include <cmath>

float PadEnvelope::TimedFactor::get (float stageSeconds, float sampleRate) noexcept
{
    if (stageSeconds != seconds || sampleRate != rate)
    {
        seconds = stageSeconds;
        rate = sampleRate;
        // log (0.001) is a fall of 60 dB: 0.1 s at 44.1 kHz makes 4410 frames and a factor of
        // about 0.99843. The floor of one frame keeps a zero-length stage from dividing by zero.
        factor = (float) std::exp (std::log (0.001) / std::max (1.0, (double) stageSeconds * sampleRate));
    }
    return factor;
}

float PadEnvelope::advance (float sampleRate, const Times& times) noexcept
{
    const bool timed = times.shape == Shape::timed;

    switch (stage)
    {
        case EnvelopeStage::Idle:
            level = 0.0f;
            break;

        case EnvelopeStage::Delay:
            level = 0.0f;
            if (stageDone (times.delay, sampleRate))
            {
                stage = EnvelopeStage::Attack;
                stageFrames = 0;
            }
            break;

        case EnvelopeStage::Attack:
            // 1 ms at 44.1 kHz adds 1 / 44.1 per frame, so the 45th frame passes 1 and is clamped.
            level += 1.0f / std::max (sampleRate * times.attack, 1.0f);
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = times.hold * sampleRate >= 1.0f ? EnvelopeStage::Hold : EnvelopeStage::Decay;
                stageFrames = 0;
            }
            break;

        case EnvelopeStage::Hold:
            level = 1.0f;
            if (stageDone (times.hold, sampleRate))
            {
                stage = EnvelopeStage::Decay;
                stageFrames = 0;
            }
            break;

        case EnvelopeStage::Decay:
            if (timed)
            {
                // What lies above the sustain falls by the same factor each frame.
                level = times.sustain + (level - times.sustain) * decayFactor.get (times.decay, sampleRate);
                if (stageDone (times.decay, sampleRate) || level <= times.sustain)
                {
                    level = times.sustain;
                    stage = EnvelopeStage::Sustain;
                }
                break;
            }

            // A sustain of 1 makes this step zero, and the stage ends on its first frame.
            level -= (1.0f - times.sustain) / std::max (sampleRate * times.decay, 1.0f);
            if (level <= times.sustain)
            {
                level = times.sustain;
                stage = EnvelopeStage::Sustain;
            }
            break;

        case EnvelopeStage::Sustain:
            level = times.sustain;
            break;

        case EnvelopeStage::Release:
            if (timed)
            {
                level *= releaseFactor.get (times.release, sampleRate);
                if (stageDone (times.release, sampleRate))
                {
                    level = 0.0f;
                    stage = EnvelopeStage::Idle;
                }
                break;
            }

            // A share of what is left only approaches zero, hence the cut-off below; a release
            // under one frame takes everything at once.
            level -= level / std::max (sampleRate * times.release, 1.0f);
            if (level < 0.001f)
            {
                level = 0.0f;
                stage = EnvelopeStage::Idle;
            }
            break;
    }

    return level;
}
