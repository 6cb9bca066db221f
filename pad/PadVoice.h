#pragma once

#include "DiskStreamer.h"
#include "LoadedSample.h"
#include "PadEnvelope.h"
#include "PitchedCopies.h"
#include "SampleInterpolator.h"

#include <cstdint>
#include <utility>

// One hit of a pad: the sample chosen at the hit, its velocity, read position, envelope and
// low-pass state. The pad owns a fixed pool of these and decides once per block what they all
// share (pan, volume, filter design...); everything here runs on the audio thread only.
class PadVoice
{
public:
    // Normalised biquad coefficients (a0 = 1), shared by all voices of a pad.
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    // The pad's values for one block, taken once for all its voices.
    struct BlockSettings
    {
        double hostRate = 44100.0;
        float transposeSemitones = 0.0f; // pad pitch plus master tune; the sample's own offset is added here
        float volume = 1.0f;
        float leftGain = 0.0f, rightGain = 0.0f;
        bool oneShot = true;
        bool lowPassOn = false;
        Biquad lowPass;
        PadEnvelope::Times envelope;
    };

    // Starts the hit from the start of the sample's playing range with a fresh envelope and
    // filter state. `level` is what its velocity gives it (see DrumPad::levelForVelocity),
    // `detune` semitones are its own on top of the pad's; `order` tells older hits from newer ones.
    // With a `copy` (of `sample`, kept alive by the caller's published copies until it stops
    // saying so by leaveCopy) the hit reads the copy's frames as they lie while its pitch is the
    // copy's, and the sample through the interpolator once the pitch moves off it or, for a
    // streamed sample, once it has played what the copy of the held part holds.
    void start (const LoadedSample& sample, float velocity, float level, float detune,
                const PadEnvelope::Times& times, float sampleRate, std::uint64_t order,
                const PitchedCopies::Copy* copy = nullptr) noexcept;

    // The pitched copy the voice reads, or null.
    const PitchedCopies::Audio* copyPlayed() const noexcept { return copyAudio; }

    // Goes on from the same place in the sample itself, through the interpolator.
    void leaveCopy() noexcept;

    // Where the voice's streamed samples are read past their held part; null: they play only
    // that. Set while the voice is silent.
    void streamFrom (DiskStreamer* reader) noexcept { streamer = reader; }

    // Fade applied when a streamed sample's frames are not there in time.
    static constexpr int underrunFadeFrames = 128;

    // A sounding voice goes into its release; a fading or silent one is left alone.
    void release() noexcept;

    // Fades out linearly over `frames` frames from its current level and ends (a cut that does
    // not click). A voice with nothing audible yet simply ends. The pad's volume is not part of
    // the fade: it goes on applying, so a volume ramp reaches fading hits too.
    void fadeOut (int frames) noexcept;

    // Ends at once.
    void silence() noexcept;

    bool isActive() const noexcept { return active; }

    // True once after the voice's streamed file could no longer be read as its sample (deleted,
    // changed): the hit has faded out where its frames stopped.
    bool takeLostFile() noexcept { return std::exchange (lostFile, false); }
    bool isFading() const noexcept { return active && fadeFramesLeft > 0; }
    bool isSounding() const noexcept { return active && fadeFramesLeft == 0; } // not on its way out
    std::uint64_t startOrder() const noexcept { return order; }

    // The gain the voice plays at now before the pad's volume (velocity, sample gain, envelope
    // or fade): what tells the quietest voice of a pad.
    float currentGain() const noexcept;

    // Adds frames [0, numSamples) of the voice into left and right.
    void render (float* left, float* right, int numSamples, const BlockSettings& settings) noexcept;

    // State, readable for display and tests. `sample` stays set after a release has ended (the
    // editor keeps showing it) and is cleared when a one-shot reaches its end or the voice is cut.
    const LoadedSample* sample = nullptr;
    double position = 0.0;
    float velocity = 1.0f;
    float velocityLevel = 1.0f; // the level velocity and velocity tracking give the hit
    PadEnvelope envelope;

private:
    // Frames rendered from one read-ahead of the sample, which sits on the stack.
    static constexpr int runFrames = 64;

    // Up to `count` frames (at most runFrames) from the current position on, frame by frame with
    // the envelope and low-pass; returns how many.
    int renderRun (float* left, float* right, int count, double step, float level, const BlockSettings& settings) noexcept;
    void renderFade (float* left, float* right, int numSamples, const BlockSettings& settings) noexcept;
    // Filters frames read ahead, in place, on from the voice's filter state.
    void lowPass (float* left, float* right, int numFrames, const Biquad& c) noexcept;
    double ratioFor (const BlockSettings& settings) noexcept;

    // The one place the sample is read: both channels (a mono sample feeds both) of the frames
    // at `at` and each `step` on, band-limited between frames unless the voice steps one frame at
    // a time, up to `count` of them and only before the sample's end; returns how many, with `at`
    // moved on past them (by the same additions as the frame loop's).
    int readFrames (double& at, double step, int count, float* left, float* right) const noexcept;

    // Up to `count` frames from frame `k` on as they lie in memory (held part or ring), both
    // channels (a mono sample's twice); how many.
    int framesInPlace (int k, int count, const float* (&frames)[2]) noexcept;

    // The frames a sustained voice without low-pass plays as a block; 0 otherwise.
    int renderHeldFrames (float* left, float* right, int numSamples, double step, float gain,
                          const BlockSettings& settings) noexcept;

    // Streamed samples: frames from the held part, then from the stream's ring, each only
    // where the interpolator's whole kernel lies in it.
    int readStreamed (double& at, double step, int count, float* left, float* right) const noexcept;
    int readWithin (const float* const (&source)[2], std::int64_t from, std::int64_t to, bool toIsEnd, double& at,
                    double step, int count, float* left, float* right) const noexcept;
    // Fades the voice when the frames the block needs have not been read; true if so.
    bool fadeIfBehind (int numSamples, double step) noexcept;
    void endStream() noexcept;
    // Frees the ring's frames behind the play position for the reader to fill.
    void letTheReaderMoveOn() noexcept;

    // Frames either side of a position the interpolator's kernel may read.
    static constexpr int kernelReach = SampleInterpolator::zeroCrossings * (1 << SampleInterpolator::maxOctaves) + 2;
    static_assert (2 * kernelReach + 2 <= LoadedSample::streamOverlap);

    DiskStreamer* streamer = nullptr;
    int streamId = -1;
    bool lostFile = false;

    bool active = false;
    std::uint64_t order = 0;

    float filterState[2][2] {}; // [channel][z1, z2], transposed direct form II

    int fadeFramesLeft = 0, fadeFrames = 1;
    float fadeGain = 0.0f; // the level the fade started from, without the pad's volume
    float fadeGainNow() const noexcept { return fadeGain * (float) fadeFramesLeft / (float) fadeFrames; }

    // The pitch ratio is remade only when the transposition or the host rate moves.
    float ratioTranspose = 0.0f;
    float detuneSemitones = 0.0f;
    double ratioHostRate = 0.0, ratio = 1.0;
    SampleInterpolator interpolator; // follows the ratio

    // The pitched copy read while the pitch is the one it was made for; `position` counts its
    // frames then.
    const PitchedCopies::Audio* copyAudio = nullptr;
    const float* copyFrames[2] {};
    int copyEnd = 0, copyFrom = 0;
    float copyTranspose = 0.0f;
    double copyStep = 1.0, copyHostRate = 0.0;
};
