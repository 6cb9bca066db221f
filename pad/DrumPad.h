#pragma once

#include "LoadedSample.h"
#include "PadCommandQueue.h"
#include "PadEffectSettings.h"
#include "PadEffectsChain.h"
#include "PadEnvelope.h"
#include "PadVoice.h"
#include "PitchedCopies.h"
#include "SampleRateConverter.h"
#include "SampleSet.h"
#include "SampleSetHandover.h"
#include "SettingRamp.h"

#include "kit/KitDescription.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <mutex>

// One playable pad: its settings, its samples, the voices its hits play on (each with its own
// envelope, pitch and low-pass) and its insert effects, which process the voices' sum.
//
// Threads: settings are atomics that the editor and the state readers store and the audio thread
// loads once per block. Samples reach the audio thread through a SampleSetHandover. The voices
// (everything under "audio thread") are touched only by the audio thread; the editor asks for
// triggers and stops through requestTrigger / requestStop.
class DrumPad
{
public:
    DrumPad();
    ~DrumPad();

    //==== Settings ====
    juce::String name;                          // see getLabel
    std::atomic<int> midiNote { 36 };
    std::atomic<float> volume { 1.0f };
    std::atomic<float> pan { 0.0f };            // -1 left .. +1 right
    std::atomic<float> pitch { 0.0f };          // semitones
    std::atomic<bool> oneShot { true };
    std::atomic<int> chokeGroup { -1 };         // negative: none
    std::atomic<int> outputBus { 0 };           // 0 main, 1..6 auxiliary
    static constexpr int minVoices = 1, maxVoices = 16, defaultVoices = 8;
    std::atomic<int> voices { defaultVoices };  // hits of this pad sounding at once
    std::atomic<float> velocityTracking { 1.0f }; // 0..1; see levelForVelocity
    // How the pad plays what a kit's own player does differently (see PadSettingRanges.h); the
    // defaults are Kovalto's own.
    std::atomic<int> velocityCurve { 0 };
    std::atomic<int> panLaw { 0 };
    std::atomic<int> envelopeShape { 0 };
    std::atomic<float> envelopeDelay { 0.0f };  // seconds
    std::atomic<float> envelopeHold { 0.0f };   // seconds
    std::atomic<int> chokeMode { 0 };
    std::atomic<float> chokeTime { 0.006f };    // seconds
    std::atomic<int> layerChoice { 0 };
    std::atomic<int> roundRobin { 0 };
    std::atomic<float> randomGain { 0.0f };     // dB
    std::atomic<float> randomPitch { 0.0f };    // cents
    juce::Colour colour { 0xff00ff88 };         // see getLabel
    std::atomic<float> attack { 0.001f };       // seconds
    std::atomic<float> decay { 0.1f };          // seconds
    std::atomic<float> sustain { 1.0f };        // level
    std::atomic<float> release { 0.05f };       // seconds
    std::atomic<float> filterCutoff { 20000.0f };
    std::atomic<float> filterResonance { 0.707f };
    std::atomic<bool> compressorEnabled { false };
    std::atomic<float> compressorThreshold { -12.0f };
    std::atomic<float> compressorRatio { 4.0f };
    std::atomic<bool> eqEnabled { false };
    std::atomic<float> eqLowGain { 0.0f };
    std::atomic<float> eqMidGain { 0.0f };
    std::atomic<float> eqHighGain { 0.0f };
    std::atomic<bool> distortionEnabled { false };
    std::atomic<float> distortionDrive { 0.0f };
    std::atomic<float> distortionMix { 0.0f };
    std::atomic<bool> reverbEnabled { false };
    std::atomic<float> reverbSize { 0.3f };
    std::atomic<float> reverbDecay { 0.5f };

    std::atomic<float> compressorGainReduction { 0.0f }; // dB, 0 or below; written by the audio thread
    std::atomic<bool> playing { false };                 // some hit sounds; written by the audio thread
    std::atomic<std::uint32_t> hitsPlayed { 0 };          // every hit that started a voice; written by the audio thread

    // What the editor's tile flash shows: a hit sounds, and it plays the samples loaded now (a
    // load stops the pad, but the audio thread only notices at its next block).
    bool isPlaying() const noexcept;

    juce::File samplePath;                      // the file or folder last loaded; see getSamplePath
    std::atomic<bool> sampleMissing { false };  // the kit names samples that could not be loaded

    // The name and colour together. A host may restore a kit on its own thread while the editor
    // draws the pad, so code that can meet another thread reads and writes them through these (a
    // copy under a lock the audio thread never takes); the fields themselves are for code that
    // has the pad to itself (construction, tests, tools).
    struct Label
    {
        juce::String name;
        juce::Colour colour;
    };
    Label getLabel() const;
    void setLabel (const juce::String& newName, juce::Colour newColour);

    // samplePath under the same lock: a host may save state on its own thread while the editor loads.
    juce::File getSamplePath() const;

    // Where the pad's samples come from (samplePath, or the explicit layers it was given), with
    // `missing` set while sampleMissing is.
    KitSampleSource getSampleSource() const;

    //==== Lifecycle (host thread, audio stopped) ====
    // A new rate brings the samples to it: those in `converted` (may be null) are taken from
    // there, the others are converted here from the copies held (see SampleRateConverter).
    void prepareToPlay (double newSampleRate, int samplesPerBlock, SampleRateConverter::Conversions* converted = nullptr);
    void reset(); // silent at once, effect tails too; the audio thread may call it as well

    // `reader` (null: none) streams the rest of streamed samples as voices play them. Set once,
    // before the pad plays.
    void readStreamsWith (DiskStreamer* reader);

    // Samples longer than `longerThanSeconds` (0: none) are published holding only their first
    // part (StreamedSamples): those published from now on, and those held now when it is not 0.
    // Any thread but the audio thread.
    void streamSamplesLongerThan (double longerThanSeconds);

    //==== Loading (message thread or the host's state thread) ====
    // Both decode everything first and leave the pad exactly as it was when nothing decodes.
    bool loadSample (const juce::File& file, juce::AudioFormatManager& formatManager);
    bool loadLayersFromFolder (const juce::File& folder, juce::AudioFormatManager& formatManager);
    void clearSample(); // no audio, no path, nothing missing

    // Publishes samples decoded elsewhere, built from `source`; null publishes none. `someMissing`:
    // samples the source names could not be loaded (the set holds the rest). `freeNow` false:
    // the samples replaced are freed by freeReplacedSamples (or the timer), not waited for here.
    void setSamples (SampleSet::Ptr set, const KitSampleSource& source, bool someMissing, bool freeNow = true);
    void freeReplacedSamples();

    bool hasSample() const;
    SampleSet::Ptr getSampleSet() const;

    // Frees replaced samples and pitched copies the audio thread has moved past since they were
    // replaced (a load frees what it can at once; a timer calls this for the rest).
    void collectRetiredSamples();

    //==== Pitched copies (loading threads, never the audio thread) ====
    // Makes the copies (PitchedCopies) of the samples at the pitch the pad plays them at with
    // `masterTune`, unless those published were made for it, as far as `budgetBytes` more than
    // they hold now allows, and publishes them. Hits from then on at that pitch play them; hits
    // sounding go on as they started.
    void makePitchedCopies (float masterTune, std::int64_t budgetBytes);

    // True when the copies published are not the ones the pad's samples and pitch want now, and
    // these were also what it wanted at the previous call: the pitch has settled. A few calls
    // a second (the message thread's timer).
    bool pitchedCopiesDue (float masterTune);

    // The memory the published copies take.
    std::int64_t pitchedCopyBytes() const;

    // The sample the editor draws: the one last triggered while it is still loaded, else the first
    // sample of the layer a hit at velocity 100 plays; null without samples. The reference keeps
    // it alive.
    LoadedSample::Ptr getDisplaySample() const;

    //==== Editor playing (message thread) ====
    void requestTrigger (float velocity);
    void requestStop();
    void requestChoke(); // as choke(), from the editor

    //==== Audio thread ====
    // A hit on a new voice; when `voices` hits already sound, the oldest fades out under it.
    void trigger (float velocity);

    // Every sounding hit goes into its release.
    void stop();

    // Another pad of the choke group was hit: the hits end as chokeMode says.
    void choke();

    // The level a hit of `velocity` (0..1) plays at: the velocity curve with tracking t:
    // (1 - t) + t * velocity, (1 - t) + t * velocity squared, or 1 - t * velocity squared.
    static float levelForVelocity (float velocity, float tracking, int curve) noexcept;

    // The same for a layer with its own curve, whose level at the hit's velocity is `curveLevel`:
    // the curve takes velocity's (or velocity squared's) place.
    static float levelForCurve (float curveLevel, float tracking, int curve) noexcept;

    // Where each pad's random gains and detunes start, so that two renders sound the same.
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // Cut hits end this quickly when a choke stops them at once.
    static constexpr double fastChokeSeconds = 0.004;

    // Everything the pad sounds (hits, cut hits fading, effect tails) fades out within
    // silenceFadeSeconds and the pad is reset; hits arriving meanwhile start once it is quiet.
    void fadeToSilence() noexcept;

    // An inactive pad fades to silence, drops the editor's queued presses and takes no new ones.
    void setActive (bool shouldBeActive) noexcept;
    bool isActive() const noexcept { return active; }

    // Nothing left to render: no hit, no fade, no effect tail.
    bool isSilent() const noexcept;

    // Adds frames [startSample, startSample + numSamples) of the pad's stereo output to `output`
    // (a one-channel output gets the left channel; wider outputs get the right one from channel 1
    // up). transposeSemitones is added to the pad's pitch (the master tune).
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples,
                          float transposeSemitones = 0.0f);

    // False while the pad is silent with nothing asked of it: a block would add nothing, and
    // skipBlock() does all it would do (not even a look at the samples; new ones are picked up
    // by the next hit, which syncs before it plays): the compressor meter falls back.
    bool hasWork() const noexcept;
    void skipBlock() noexcept;

    // Voice state; audio thread (or any thread while audio is stopped).
    const PadVoice& newestVoice() const noexcept { return voicePool[(size_t) newestSlot]; }
    int numSoundingVoices() const noexcept; // hits not on their way out
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> renderBuffer;

    // The longest the pad can sound on after its last note: its release, then its reverb.
    double tailSeconds() const noexcept;

    // A cut hit fades out under the new one: quickly on a pad that plays one hit at a time, as
    // a drum does, more gently when an older hit of several is made room for.
    static constexpr double retriggerFadeSeconds = 0.003;
    static constexpr double voiceStealFadeSeconds = 0.010;
    static constexpr double silenceFadeSeconds = 0.003;
    // Cut hits fading at once besides the sounding ones, so a roll faster than the fade cuts
    // none of them short.
    static constexpr int maxFadingVoices = maxVoices;
    static constexpr int voiceSlots = maxVoices + maxFadingVoices;
    // The effect tail ends once its output has stayed below this (-100 dBFS) for a whole block
    // and for at least tailQuietSeconds: longer than the reverb's longest internal delay, whose
    // first echo can arrive several small blocks after the dry sound ended.
    static constexpr float tailSilenceLevel = 1.0e-5f;
    static constexpr double tailQuietSeconds = 0.05;

private:
    using PitchedCopiesHandover = PublishedHandover<PitchedCopies>;

    // What the audio thread may touch of the published samples and copies, for one call.
    struct AudioScopes
    {
        explicit AudioScopes (DrumPad& pad) noexcept : samples (pad.handover), copies (pad.copiesHandover) {}
        SampleSetHandover::AudioScope samples;
        PitchedCopiesHandover::AudioScope copies;
    };

    void syncWithPublished (const AudioScopes& scopes) noexcept;
    void syncCopies (const PitchedCopiesHandover::AudioScope& scope) noexcept;
    void triggerVoice (float newVelocity) noexcept;
    void stopVoices() noexcept;
    void chokeVoices() noexcept;
    // `voicesOfThisHit`: voices the same hit has started already (a hit on several layers), which
    // are never made room from. False when no slot is left but theirs.
    bool startVoice (const LoadedSample& sample, const SampleLayer& layer, float newVelocity, float gain,
                     int voicesOfThisHit) noexcept;
    const LoadedSample* sampleForHit (SampleLayer& layer) const noexcept;
    void silenceVoices() noexcept;
    void finishSilence() noexcept;
    int makeRoomForHit (int limit, int voicesOfThisHit) noexcept; // a free slot, or -1
    void updateLowPass (float cutoff, float resonance) noexcept;
    // Points the gain and filter ramps at this block's settings.
    void followSettings (float padVolume, float left, float right) noexcept;
    void resetRamps() noexcept;
    PadVoice::BlockSettings takeBlockSettings (float transposeSemitones) noexcept;
    PadEnvelope::Times envelopeTimes() const noexcept;
    void takeLowPass (PadVoice::BlockSettings& settings) noexcept;
    void renderVoices (float* left, float* right, int numSamples, const PadVoice::BlockSettings& settings) noexcept;
    void renderPiece (juce::AudioBuffer<float>& output, int startSample, int numSamples, float transposeSemitones) noexcept;
    void applySilenceFade (int numSamples) noexcept;
    void updateEffectTail (bool wasSounding, bool chainOn, int numSamples) noexcept;
    void updatePlayingFlags() noexcept;
    PadEffectSettings snapshotEffects() const noexcept;
    void recordSource (const KitSampleSource& source, bool someMissing);

    mutable juce::CriticalSection labelLock; // name, colour, samplePath and sampleLayers; never taken by the audio thread
    std::vector<KitLayerDescription> sampleLayers; // the explicit layers the samples came from, if any
    SampleSetHandover handover;
    // The rate samples are converted to before they are published: the host's, from the first
    // prepareToPlay on (0 before it: samples keep their own rate). The lock keeps a load and a
    // rate change from publishing over each other.
    std::atomic<double> conversionRate { 0.0 };
    std::mutex publishLock;
    std::atomic<double> streamLongerThan { 0.0 }; // seconds; 0: every sample held whole
    SampleSet::Ptr atPublishedForm (SampleSet::Ptr set) const; // at the conversion rate, long samples streamed
    PadCommandQueue commands;

    // The copies: made under copiesLock; `copiesWanted` is what the last make was for, and
    // `copiesSeen` what the last pitchedCopiesDue found wanted.
    struct CopiesFor
    {
        std::uint64_t setGeneration = 0;
        float transpose = 0.0f;
        double hostRate = 0.0;
        bool operator== (const CopiesFor& o) const noexcept
        {
            return setGeneration == o.setGeneration && transpose == o.transpose && hostRate == o.hostRate;
        }
        bool operator!= (const CopiesFor& o) const noexcept { return ! operator== (o); }
    };
    CopiesFor copiesWantedNow (float masterTune) const noexcept;
    PitchedCopiesHandover copiesHandover;
    std::mutex copiesLock;
    CopiesFor copiesMadeFor, copiesSeen; // under copiesLock

    std::atomic<const LoadedSample*> displayedSample { nullptr };
    std::atomic<std::uint64_t> audioGeneration { 0 }; // the sample set the audio thread plays

    // Audio-thread state.
    const SampleSet* activeSet = nullptr;
    std::uint64_t activeGeneration = 0;
    const PitchedCopies* activeCopies = nullptr;
    std::uint64_t activeCopiesGeneration = 0;
    std::array<PadVoice, voiceSlots> voicePool;
    std::uint32_t activeVoices = 0; // one bit per slot of voicePool in use
    int newestSlot = 0;
    std::uint64_t hitsStarted = 0;
    std::uint64_t hitCount = 0; // every hit, sounding or not: the per-hit round robin's counter
    juce::Random random;
    PadVoice::Biquad lowPassDesign;
    float lastFilterCutoff = 20000.0f, lastFilterResonance = 0.707f;
    // Volume and pan (as each channel's gain), cutoff and resonance as the sound follows them.
    // While hits sound, a change ramps (SettingRamp); a pad that was quiet starts its next hit
    // on the settings as they are.
    juce::SmoothedValue<float> leftGainRamp { 1.0f }, rightGainRamp { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoffRamp { 20000.0f };
    juce::SmoothedValue<float> resonanceRamp { 0.707f };
    bool rampsFollowSound = false; // the last piece ended with hits sounding
    PadEffectsChain effects;
    bool effectsHoldState = false; // some stage has run since the chain was last cleared
    bool effectTailRunning = false;
    int tailQuietFrames = 0;
    bool active = true;
    int silenceFramesLeft = 0, silenceFrames = 1;
    std::array<float, maxVoices> pendingHits {}; // velocities of hits that wait for a silence to end
    int numPendingHits = 0;

    static_assert (voiceSlots <= 32, "activeVoices holds one bit per slot");
    static_assert (std::atomic<std::uint32_t>::is_always_lock_free, "the audio thread counts hits without a lock");

    JUCE_DECLARE_NON_COPYABLE (DrumPad)
};
