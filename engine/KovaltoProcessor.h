#pragma once

#include "HostParameters.h"
#include "KitSampleDecoder.h"
#include "LastNoteOn.h"
#include "MasterSection.h"
#include "MessageThreadTask.h"
#include "OutputBusMap.h"
#include "pad/DrumPad.h"

#include "kit/KitDescription.h"
#include "kit/KitEditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The plug-in: 64 pads (the first numPads active) played from MIDI into a main stereo pair with
// a master section, or, with multiOut on, each into the auxiliary pair of its bus.
class KovaltoProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxPads = KitDescription::maxPads;
    static constexpr int defaultNumPads = PadSettingRanges::numPads.defaultValue;
    static constexpr int numOutputBuses = OutputBusMap::numBuses;

    KovaltoProcessor();
    ~KovaltoProcessor() override;

    //==== Master settings and levels (atomics shared with the editor) ====
    std::atomic<float> masterVolume { PadSettingRanges::masterVolume.defaultValue };
    std::atomic<float> masterPan { PadSettingRanges::masterPan.defaultValue };
    std::atomic<float> masterTune { PadSettingRanges::masterTune.defaultValue }; // semitones, added to every pad's pitch
    std::atomic<int> masterPanLaw { PadSettingRanges::masterPanLaw.defaultValue }; // see MasterSection
    std::atomic<bool> limiterEnabled { true };
    std::atomic<bool> masterVolumeOnEveryBus { KitMasterDescription().volumeOnEveryBus }; // else the main pair alone
    std::atomic<bool> multiOut { false }; // off: every pad plays through the main pair and the master
    std::atomic<float> levelLeft { 0.0f };
    std::atomic<float> levelRight { 0.0f };
    LastNoteOn lastNoteOn; // every note-on received, for the editor's MIDI learn

    std::array<DrumPad, maxPads> pads;
    juce::AudioFormatManager formatManager;

    // The master settings and each pad's main settings as host parameters: views of the atomics
    // above, which stay what the engine reads.
    HostParameters hostParameters { *this };

    // The window's edits, kept while the window is closed; a state restore clears it.
    KitEditHistory editHistory;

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

    //==== Kit and sample operations (message thread, or the editor's loading thread) ====
    // A file, or a folder of velocity layers; a pad whose new samples do not load stays as it
    // was. `progress` (may be null) tells how far the decoding has come and can call it off.
    void loadSampleIntoPad (int padIndex, const juce::File& file, LoadProgress* progress = nullptr);
    void loadKitFromFolder (const juce::File& folder, LoadProgress* progress = nullptr);
    bool saveKit (const juce::File& file);
    // A kit of any format KitFileReader opens (.drumkit, Hydrogen, .h2drumkit, SFZ); false when
    // it cannot be read, which changes nothing. `messages` receives why, or what the reader
    // passed over.
    bool loadKit (const juce::File& file, LoadProgress* progress = nullptr, juce::StringArray* messages = nullptr);

    // Called whenever a state restore, kit load or folder import has changed the kit, on the
    // thread that did it, after the host has been told the new parameter values. A host may restore on its own thread while the window opens or closes on the message
    // thread: assign it only while holding kitChangedLock (the audio thread never takes it).
    std::function<void()> onKitChanged;
    juce::CriticalSection kitChangedLock;

    //==== juce::AudioProcessor ====
    const juce::String getName() const override { return "Kovalto"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    // Any thread; the next block starts from silence (a VST3 host stopping processing ends up here).
    void reset() override;

    // The longest any active pad can ring on after its last note: its release plus its reverb.
    double getTailLengthSeconds() const override;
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
    void processorLayoutsChanged() override;

    // A hit from the window (mouse or keyboard; message thread), which stops the other pads of
    // its choke group as a MIDI hit does; a release lets a gated pad go.
    void hitPad (int padIndex, float velocity);
    void releasePad (int padIndex);

    // The first of the first `activePads` pads whose note is `note`, or -1.
    int findPadForNote (int note, int activePads) const noexcept;

    // Message thread, a few times a second: frees replaced samples the audio thread has let go
    // of, and tells the host when the tail length has changed.
    void collectAndReport();

private:
    static constexpr int allSoundOff = 120, allNotesOff = 123; // the controllers hosts send to stop and panic

    static BusesProperties makeBusesProperties();
    void applyDefaultKit();
    void handleMidiEvent (const juce::uint8* data, int numBytes, int activePads) noexcept;
    static bool changesPlayback (const juce::uint8* data, int numBytes) noexcept;
    int updateActivePads (int activePads) noexcept;
    void tellHostTheParameters();
    void notifyKitChanged();
    void renderPads (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int padsToRender, float tune) noexcept;

    std::atomic<int> numPads { defaultNumPads };
    OutputBusMap busMap;
    juce::CriticalSection applyLock; // one kit published at a time; never taken by the audio thread
    std::atomic<int> preparedBlockSize { 0 }; // 0 until prepareToPlay
    std::atomic<double> conversionRate { 0.0 }; // the rate loads bring samples to: the host's (0 until prepareToPlay)
    std::atomic<bool> silenceRequested { false };
    MasterSection masterSection; // audio thread
    std::unique_ptr<MessageThreadTask> housekeeping; // calls collectAndReport while the processor is whole
    double reportedTailSeconds = 0.0; // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaltoProcessor)
};
