#pragma once

#include "LoadedSample.h"
#include "PadCommandQueue.h"
#include "PadEffectSettings.h"
#include "PadEffectsChain.h"
#include "PadEnvelope.h"
#include "SampleSet.h"
#include "SampleSetHandover.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

// One playable pad: its settings, its samples and its single voice with envelope, pitch, low-pass,
// pan and insert effects.
//
// Threads: settings are atomics that the editor and the state readers store and the audio thread
// loads once per block. Samples reach the audio thread through a SampleSetHandover. The voice
// (everything under "audio thread") is touched only by the audio thread; the editor asks for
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
    std::atomic<bool> playing { false };                 // written by the audio thread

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

    //==== Lifecycle (host thread, audio stopped) ====
    void prepareToPlay (double newSampleRate, int samplesPerBlock);
    void reset();

    //==== Loading (message thread or the host's state thread) ====
    // Both decode everything first and leave the pad exactly as it was when nothing decodes.
    bool loadSample (const juce::File& file, juce::AudioFormatManager& formatManager);
    bool loadLayersFromFolder (const juce::File& folder, juce::AudioFormatManager& formatManager);

    // Makes `set` (built whole by a loader) the pad's samples, and `path` the file or folder
    // they came from; a null set leaves the pad without samples.
    void publishSampleSet (SampleSet::Ptr set, const juce::File& path);

    bool hasSample() const;
    SampleSet::Ptr getSampleSet() const;

    // The sample the editor draws: the one last triggered while it is still loaded, else the first
    // sample of the lowest layer; null without samples. The reference keeps it alive.
    LoadedSample::Ptr getDisplaySample() const;

    //==== Editor playing (message thread) ====
    void requestTrigger (float velocity);
    void requestStop();

    //==== Audio thread ====
    void trigger (float velocity);
    void stop();

    // Adds frames [startSample, startSample + numSamples) of the pad's stereo output to `output`
    // (a one-channel output gets the left channel; wider outputs get the right one from channel 1
    // up). transposeSemitones is added to the pad's pitch (the master tune).
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples,
                          float transposeSemitones = 0.0f);

    // Voice state; audio thread (or any thread while audio is stopped).
    const LoadedSample* currentSample = nullptr;
    double playPosition = 0.0;
    float velocity = 1.0f;
    PadEnvelope envelope;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> renderBuffer;

    // The retrigger fade: how long a cut sound takes to fade out under the new hit.
    static constexpr double retriggerFadeSeconds = 0.003;
    // Cut sounds fading at once, so a roll faster than the fade cuts none of them short.
    static constexpr int maxFadingTails = 3;
    // The effect tail ends once its output has stayed below this (-100 dBFS) for a whole block
    // and for at least tailQuietSeconds: longer than the reverb's longest internal delay, whose
    // first echo can arrive several small blocks after the dry sound ended.
    static constexpr float tailSilenceLevel = 1.0e-5f;
    static constexpr double tailQuietSeconds = 0.05;

private:
    struct VoiceBlockValues
    {
        double ratio = 1.0;
        float leftGain = 0.0f, rightGain = 0.0f;
        bool lowPassOn = false;
    };

    // A sound cut by a retrigger, faded out over a few milliseconds through its own filters.
    struct FadingTail
    {
        const LoadedSample* sample = nullptr;
        double position = 0.0, ratio = 1.0;
        float gain = 0.0f, leftGain = 0.0f, rightGain = 0.0f;
        int framesLeft = 0, totalFrames = 1, filterSlot = 0;
        bool lowPassOn = false;

        bool isFading() const noexcept { return sample != nullptr; }
        float currentGain() const noexcept { return gain * (float) framesLeft / (float) totalFrames; }
    };

    void syncWithPublished (const SampleSetHandover::AudioScope& scope) noexcept;
    void triggerVoice (float newVelocity) noexcept;
    void stopVoice() noexcept;
    void silenceVoice() noexcept;
    void setCurrentSample (const LoadedSample* sample) noexcept;
    void updateLowPass() noexcept;
    VoiceBlockValues computeBlockValues (float transposeSemitones) const noexcept;
    void renderVoice (int numSamples, const VoiceBlockValues& values) noexcept;
    void startFadingTail() noexcept;
    void renderFadingTail (FadingTail& tail, int numSamples) noexcept;
    bool anyTailFading() const noexcept;
    void clearFadingTails() noexcept;
    PadEffectSettings snapshotEffects() const noexcept;

    static float readInterpolated (const LoadedSample& sample, int channel, double position) noexcept;

    mutable juce::CriticalSection labelLock; // name, colour and samplePath; never taken by the audio thread
    SampleSetHandover handover;
    PadCommandQueue commands;
    std::atomic<const LoadedSample*> displayedSample { nullptr };

    // Audio-thread state.
    const SampleSet* activeSet = nullptr;
    std::uint64_t activeGeneration = 0;
    // [slot][channel]: one pair for the voice and one for each fading tail, so a cut sound fades
    // through its own filter state while the new hit starts from a clean one.
    juce::dsp::IIR::Filter<float> lowPass[maxFadingTails + 1][2];
    int voiceFilterSlot = 0;
    float lastFilterCutoff = 20000.0f, lastFilterResonance = 0.707f;
    VoiceBlockValues lastBlockValues;
    std::array<FadingTail, maxFadingTails> fadingTails;
    PadEffectsChain effects;
    bool effectTailRunning = false;
    int tailQuietFrames = 0;

    JUCE_DECLARE_NON_COPYABLE (DrumPad)
};
