#pragma once

// The stages of a pad's amplitude envelope.
enum class EnvelopeStage : int
{
    Idle = 0,
    Attack = 1,
    Decay = 2,
    Sustain = 3,
    Release = 4,
    Delay = 5, // silent before the attack
    Hold = 6   // at the peak between attack and decay
};

// Delay, linear attack, hold, decay to a held sustain, release; advanced one output frame at a
// time. Two shapes of decay and release: Kovalto's own (a linear decay; a release falling by
// 1/release of its level per second, so ending 6.9 release times on) and a timed one (both
// exponential, 60 dB down at the end of their time, where they end).
class PadEnvelope
{
public:
    enum class Shape : int
    {
        linearDecay = 0,
        timed = 1
    };

    struct Times
    {
        float attack = 0.001f, decay = 0.1f, sustain = 1.0f, release = 0.05f; // seconds / level
        float delay = 0.0f, hold = 0.0f;                                       // seconds
        Shape shape = Shape::linearDecay;
    };

    EnvelopeStage stage = EnvelopeStage::Idle;
    float level = 0.0f;

    void start (const Times& times, float sampleRate) noexcept
    {
        level = 0.0f;
        stageFrames = 0;
        stage = times.delay * sampleRate >= 1.0f ? EnvelopeStage::Delay : EnvelopeStage::Attack;
    }

    void start() noexcept { start ({}, 0.0f); }

    void release() noexcept
    {
        stage = EnvelopeStage::Release;
        stageFrames = 0;
    }

    void reset() noexcept
    {
        stage = EnvelopeStage::Idle;
        level = 0.0f;
    }

    bool isIdle() const noexcept { return stage == EnvelopeStage::Idle; }

    // Advances one frame and returns the new level. Kovalto's release ends below 0.001 with level 0.
    float advance (float sampleRate, const Times& times) noexcept;

private:
    int stageFrames = 0; // frames spent in the current stage (delay, hold, timed decay and release)

    // The timed shape's per-frame factor for a stage of `seconds`, made again only when it changes.
    struct TimedFactor
    {
        float seconds = -1.0f, rate = 0.0f, factor = 0.0f;
        float get (float stageSeconds, float sampleRate) noexcept;
    };
    TimedFactor decayFactor, releaseFactor;

    bool stageDone (float seconds, float sampleRate) noexcept { return (float) ++stageFrames >= seconds * sampleRate; }
};
