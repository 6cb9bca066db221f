#pragma once

#include "BackgroundLoader.h"
#include "KitSampleDecoder.h"
#include "pad/DrumPad.h"

#include "kit/KitDescription.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The plug-in: 64 pads (the first numPads active) played from MIDI into a main stereo pair with
// a master section, or into six auxiliary pairs.
class KovaltoProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxPads = 64;
    static constexpr int defaultNumPads = 12;
    static constexpr int numOutputBuses = 7;

    KovaltoProcessor();
    ~KovaltoProcessor() override;

    //==== Master settings and levels (atomics shared with the editor) ====
    std::atomic<float> masterVolume { 1.0f };
    std::atomic<float> masterPan { 0.0f };
    std::atomic<float> masterTune { 0.0f }; // semitones, added to every pad's pitch
    std::atomic<bool> limiterEnabled { true };
    std::atomic<bool> multiOut { false }; // off: every pad plays through the main pair
    std::atomic<float> levelLeft { 0.0f };
    std::atomic<float> levelRight { 0.0f };

    std::array<DrumPad, maxPads> pads;
    juce::AudioFormatManager formatManager;

    int getNumPads() const noexcept { return numPads.load(); }
    void setNumPads (int newNumPads) noexcept; // kept within 0..maxPads

    //==== The kit as a description (any thread but the audio thread) ====
    // Everything stored about the kit: the master section, the switch, numPads and all 64 pads
    // (the readers take it as the kit a document changes; the writers store its first numPads).
    KitDescription describeKit() const;

    enum class FailedSamples
    {
        keepTheirPaths, // restoring a kit: the pad keeps what it plays, names the samples and reports them missing
        leaveThePad     // importing samples: a pad whose samples do not load stays exactly as it was
    };

    struct KitApplyResult
    {
        int padsLoaded = 0;  // pads that received new samples
        int padsMissing = 0; // pads whose samples could not all be loaded
        bool cancelled = false;
    };

    // Makes the kit what `kit` describes (its settings held to their ranges; pads it does not
    // list stay as they are). First decodes every sample a pad does not already hold, in
    // parallel, then publishes settings and samples together; a cancelled load changes nothing.
    KitApplyResult applyKit (const KitDescription& kit, FailedSamples failed, LoadProgress* progress = nullptr);

    //==== Loading without blocking the editor (message thread) ====
    // Applies `kit` (restoring it: missing samples keep their paths) on a background thread, then
    // calls `onLoaded` on the message thread. A newer kit load, loadKit, loadKitFromFolder or a
    // host's state restore calls off a load still running: `onLoaded` then gets cancelled set and
    // the kit is as it was.
    void loadKitInBackground (KitDescription kit, std::function<void (KitApplyResult)> onLoaded);

    // loadSampleIntoPad on a background thread; `onLoaded` (message thread) says whether the pad
    // received the samples. Queued behind a kit load still running.
    void loadSampleIntoPadInBackground (int padIndex, juce::File file, std::function<void (bool)> onLoaded);

    bool isLoadingInBackground() const { return backgroundLoader.isBusy(); }
    float getBackgroundLoadProgress() const { return backgroundLoader.progress(); } // 0..1

    //==== Kit and sample operations (message thread) ====
    void loadSampleIntoPad (int padIndex, const juce::File& file);
    void loadKitFromFolder (const juce::File& folder);
    bool saveKit (const juce::File& file);
    bool loadKit (const juce::File& file);

    // Called whenever a state restore, kit load or folder import has changed the kit, on the
    // thread that did it. A host may restore on its own thread while the window opens or closes on the message
    // thread: assign it only while holding kitChangedLock (the audio thread never takes it).
    std::function<void()> onKitChanged;
    juce::CriticalSection kitChangedLock;

    //==== juce::AudioProcessor ====
    const juce::String getName() const override { return "Kovalto"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The first of the first `activePads` pads whose note is `note`, or -1.
    int findPadForNote (int note, int activePads) const noexcept;

private:
    static BusesProperties makeBusesProperties();
    void applyDefaultKit();
    void handleMidiEvent (const juce::uint8* data, int numBytes, int activePads) noexcept;
    void notifyKitChanged();
    bool loadPadSamples (int padIndex, const juce::File& file, LoadProgress* progress);
    void renderPads (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int activePads, float tune) noexcept;

    std::atomic<int> numPads { defaultNumPads };
    juce::CriticalSection applyLock; // one kit applied at a time; never taken by the audio thread

    // Last, so it is destroyed first: its jobs use everything above.
    BackgroundLoader backgroundLoader;
    std::atomic<int> preparedBlockSize { 0 }; // 0 until prepareToPlay

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaltoProcessor)
};
