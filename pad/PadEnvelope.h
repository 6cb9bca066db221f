#pragma once

// The stages of a pad's amplitude envelope.
enum class EnvelopeStage : int
{
    Idle = 0,
    Attack = 1,
    Decay = 2,
    Sustain = 3,
    Release = 4
};

// Linear attack and decay, held sustain, exponential release; advanced one output frame at a time.
class PadEnvelope
{
public:
    struct Times
    {
        float attack = 0.001f, decay = 0.1f, sustain = 1.0f, release = 0.05f; // seconds / level
    };

    EnvelopeStage stage = EnvelopeStage::Idle;
    float level = 0.0f;

    void start() noexcept
    {
        stage = EnvelopeStage::Attack;
        level = 0.0f;
    }

    void release() noexcept { stage = EnvelopeStage::Release; }

    void reset() noexcept
    {
        stage = EnvelopeStage::Idle;
        level = 0.0f;
    }

    bool isIdle() const noexcept { return stage == EnvelopeStage::Idle; }

    // Advances one frame and returns the new level. The release ends below 0.001 with level 0.
    float advance (float sampleRate, const Times& times) noexcept;
};
