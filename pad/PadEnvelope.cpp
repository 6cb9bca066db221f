/*
 * Moves the level one frame along the current stage and switches stage once that stage's limit is
 * reached, so the next call carries on in the new one.
 */
#include "PadEnvelope.h"

#include <algorithm>

float PadEnvelope::advance (float sampleRate, const Times& times) noexcept
{
    switch (stage)
    {
        case EnvelopeStage::Idle:
            level = 0.0f;
            break;

        case EnvelopeStage::Attack:
            level += 1.0f / std::max (sampleRate * times.attack, 1.0f);
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = EnvelopeStage::Decay;
            }
            break;

        case EnvelopeStage::Decay:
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
            // Takes away a fixed share of what is left, so a fall from 1 lasts about 6.9 release
            // times; a release of zero reaches 0 in one frame.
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
