#pragma once

#include <condition_variable>
#include <mutex>

#include "DecodingThreads.h"
#include "HostParameters.h"
#include "KitSampleDecoder.h"
#include "LastNoteOn.h"
#include "MasterSection.h"
#include "MemoryBudget.h"
#include "MessageThreadTask.h"
#include "OutputBusMap.h"
#include "pad/DrumPad.h"
#include "pad/StreamedSamples.h"

#include "kit/KitDescription.h"
#include "kit/KitIdentity.h"
#include "kit/KitEditHistory.h"
#include "kit/KitReadResult.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

// The plug-in: 64 pads (the first numPads active) played from MIDI into a main stereo pair with
// a master section, or, with multiOut on, each into the auxiliary pair of its bus.
class KovaltoProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxPads = KitDescription::maxPads;
    static constexpr int defaultNumPads = PadSettingRanges::numPads.defaultValue;
    static constexpr int numOutputBuses = OutputBusMap::numBuses;

    // What a new instance's pads hold: the factory kit (where it is found), or nothing, for
    // programs that fill the kit themselves.
    enum class StartingKit
    {
        factoryKit,
        emptyPads
    };

    explicit KovaltoProcessor (StartingKit startingKit = StartingKit::factoryKit);
    ~KovaltoProcessor() override;

    //==== Master settings and levels (atomics shared with the editor) ====
    std::atomic<float> masterVolume { PadSettingRanges::masterVolume.defaultValue };
    std::atomic<float> masterPan { PadSettingRanges::masterPan.defaultValue };
    std::atomic<float> masterTune { PadSettingRanges::masterTune.defaultValue }; // semitones, added to every pad's pitch
    std::atomic<int> masterPanLaw { PadSettingRanges::masterPanLaw.defaultValue }; // see MasterSection
    std::atomic<bool> limiterEnabled { true };
    std::atomic<bool> masterVolumeOnEveryBus { KitMasterDescription().volumeOnEveryBus }; // else the main pair alone
    std::atomic<bool> multiOut { false }; // off: every pad plays through the main pair and the master
    // Long samples stream from disk (see KitMasterDescription). A kit or state applied sets it and
    // its samples together; set here, it applies at the next prepareToPlay.
    std::atomic<bool> streamSamples { KitMasterDescription().streamSamples };
    std::atomic<float> levelLeft { 0.0f };
    std::atomic<float> levelRight { 0.0f };
    LastNoteOn lastNoteOn; // every note-on received, for the editor's MIDI learn
    juce::Point<int> editorSize; // the window's last size (message thread); none until it opened

    std::array<DrumPad, maxPads> pads;
    // Shared with the decoding jobs, which a file that stops answering can keep running after the
    // processor has gone.
    const std::shared_ptr<juce::AudioFormatManager> sharedFormatManager = std::make_shared<juce::AudioFormatManager>();
    juce::AudioFormatManager& formatManager = *sharedFormatManager;

    // The master settings and each pad's main settings as host parameters: views of the atomics
    // above, which stay what the engine reads.
    HostParameters hostParameters { *this };

    // The window's edits, kept while the window is closed; a state restore clears it.
    KitEditHistory editHistory;

    int getNumPads() const noexcept { return numPads.load(); }

    // Streamed hits cut short because the disk did not deliver their frames in time, since the
    // instance started (for the editor and the renderer).
    std::uint64_t streamUnderruns() const noexcept { return diskStreamer.underruns(); }
    void setNumPads (int newNumPads) noexcept; // kept within 0..maxPads

    //==== The kit as a description (any thread but the audio thread) ====
    // Everything stored about the kit: the master section, the switch, numPads and all 64 pads
    // (the readers take it as the kit a document changes; the writers store its first numPads).
    KitDescription describeKit() const;

    enum class FailedSamples
    {
        // Restoring a kit: applied whatever loads, so that nothing of it is lost at the next save.
        keepTheirPaths,
        // Loading a kit: the same, except that when the kit names samples and not one of them
        // loads (or they would not fit in memory) nothing changes and the load fails.
        failTheLoadWhenNoneLoads
    };

    struct KitApplyResult
    {
        int padsLoaded = 0;  // pads that received new samples
        int padsMissing = 0; // pads whose samples could not all be loaded
        bool cancelled = false;
        juce::String error;         // set when the kit was not applied
        juce::StringArray warnings; // the files that did not load, and why
        juce::StringArray leftOut;  // what the user should hear of even from a restore: files that did not answer, a kit over the budget
        bool applied() const noexcept { return ! cancelled && error.isEmpty(); }
    };

    // Makes the kit what `kit` describes (its settings held to their ranges; pads it does not
    // list stay as they are). First decodes every sample a pad does not already hold as it is
    // on the disk now, in parallel and without holding any lock, within the memory budget
    // (MemoryBudget); then publishes settings and samples together. A pad whose samples do not
    // load keeps their paths, is marked missing and plays silence. A cancelled load changes
    // nothing; so does a kit over the budget, which a restore applies with every new sample
    // marked missing instead.
    KitApplyResult applyKit (const KitDescription& kit, FailedSamples failed, LoadProgress* progress = nullptr);

    // How long a load or restore waits for files that stop answering (a FIFO, a dead network
    // mount) before leaving them out, marked missing with a warning: no file has finished for this long.
    std::atomic<double> unansweredFileSeconds { 15.0 };

    //==== Kit and sample operations (message thread, or the editor's loading thread) ====
    // A file, or a folder of velocity layers; a pad whose new samples do not load stays as it
    // was. `progress` (may be null) tells how far the decoding has come and can call it off.
    void loadSampleIntoPad (int padIndex, const juce::File& file, LoadProgress* progress = nullptr);
    // Writes the kit whole, or leaves the file as it was and says why.
    juce::Result saveKit (const juce::File& file);
    // A kit of any format KitFileReader opens (.drumkit, Hydrogen, .h2drumkit, SFZ), or a folder
    // of samples made into one. False when it cannot be read, when not one of its samples loads
    // or when they would not fit in memory, which changes nothing; `messages` receives why, or
    // what was passed over (files that did not load).
    bool loadKit (const juce::File& file, LoadProgress* progress = nullptr, juce::StringArray* messages = nullptr);
    bool loadKitFromFolder (const juce::File& folder, LoadProgress* progress = nullptr, juce::StringArray* messages = nullptr);

    // Called whenever a state restore, kit load or folder import has changed the kit, on the
    // thread that did it, after the host has been told the new parameter values. A host may restore on its own thread while the window opens or closes on the message
    // thread: assign it only while holding kitChangedLock (the audio thread never takes it).
    std::function<void()> onKitChanged;
    juce::CriticalSection kitChangedLock;

    // The kit as the window names it (any thread but the audio thread): where it was loaded from
    // or saved to, and whether it has changed since.
    KitIdentity getKitIdentity() const;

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

    // What the last restore left out that a missing mark does not tell (files that did not answer,
    // a kit over the memory budget), once: empty afterwards, and when it left out nothing.
    juce::String takeRestoreNotice();

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processorLayoutsChanged() override;

    // A hit from the window (mouse or keyboard; message thread), which stops the other pads of
    // its choke group as a MIDI hit does; a release lets a gated pad go.
    void hitPad (int padIndex, float velocity);
    void releasePad (int padIndex);

    // The first of the first `activePads` pads whose note is `note`, or -1.
    int findPadForNote (int note, int activePads) const noexcept;

    // Message thread, a few times a second: frees replaced samples the audio thread has let go
    // of, tells the host when the tail length has changed, and has the pitched copies of pads
    // whose pitch (or the master tune) has settled on a new value made on a decoding thread.
    void collectAndReport();

    // Every pad's samples made again at the pitch it plays them at now (see
    // DrumPad::makePitchedCopies), on the calling thread, as far as the memory budget allows. A
    // load and prepareToPlay do this themselves, and collectAndReport once a pitch has settled;
    // a render calls it so that its result never depends on when they were made.
    void makePitchedCopies();

private:
    // The pads' voices point to it from the constructor on; its reader thread starts once
    // streaming is first on. Destroyed before the pads, when nothing plays, unless its reader is
    // stuck in a read (see the destructor).
    std::unique_ptr<DiskStreamer> ownedStreamer = std::make_unique<DiskStreamer>();
    DiskStreamer& diskStreamer = *ownedStreamer;
    // The pads stream as streamSamples says now, and the reader runs if they do.
    void applyStreamingChoice();

    static constexpr int allSoundOff = 120, allNotesOff = 123; // the controllers hosts send to stop and panic

    static BusesProperties makeBusesProperties();
    void applyDefaultKit();
    void applyFactoryKit();
    void identifyKit (const KitIdentity& identity); // the kit held now is `identity`'s, as it was loaded or saved
    static juce::File findFactoryKit();
    void handleMidiEvent (const juce::uint8* data, int numBytes, int activePads) noexcept;
    static bool changesPlayback (const juce::uint8* data, int numBytes) noexcept;
    int updateActivePads (int activePads) noexcept;
    void tellHostTheParameters();
    void notifyKitChanged();
    bool loadRead (const KitReadResult& read, const juce::File& file, LoadProgress* progress, juce::StringArray* messages);
    std::vector<SampleSet::Ptr> currentSampleSets() const;
    // Samples longer than this stream with streaming on (0: none).
    static double streamingThreshold (bool streaming) noexcept { return streaming ? StreamedSamples::defaultLongerThanSeconds : 0.0; }
    KitIdentity identityOf (const KitDescription& kit) const; // with "edited" judged on that description
    void accountForHeldSamples(); // tells the memory budget and the allocator what the kit holds now
    void makePitchedCopiesOf (const std::vector<size_t>& padIndices); // on a decoding thread, one run at a time
    void renderPads (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int padsToRender, float tune) noexcept;

    std::atomic<int> numPads { defaultNumPads };
    OutputBusMap busMap;
    juce::CriticalSection identityLock; // never taken by the audio thread
    KitIdentity kitIdentity;
    KitDescription identifiedKit; // the kit when it was identified: an edit is any difference from it
    // Held only while a kit is published (settings and samples together) and while the state
    // writer describes it, so that a host saving meanwhile stores one kit whole; never across
    // decoding, never by the audio thread.
    juce::CriticalSection applyLock;
    juce::SharedResourcePointer<DecodingThreads> decodingThreads; // kept while this instance lives
    MemoryBudget memoryBudget;
    juce::CriticalSection restoreNoticeLock;
    juce::String restoreNotice; // under restoreNoticeLock
    std::atomic<int> preparedBlockSize { 0 }; // 0 until prepareToPlay
    std::atomic<double> conversionRate { 0.0 }; // the rate loads bring samples to: the host's (0 until prepareToPlay)
    std::atomic<bool> silenceRequested { false };
    MasterSection masterSection; // audio thread
    bool offlineWaitRanOut = false; // audio thread: the last offline wait for the disk gave up
    // A run of makePitchedCopiesOf queued on the decoding threads. Shared with the queued job, so
    // that a job the destructor no longer waits for (every decoding thread stuck on a dead mount)
    // finds it cancelled when it starts at last, without touching the processor.
    struct CopyRun
    {
        std::mutex lock;
        std::condition_variable ended;
        bool pending = false;   // under lock
        bool started = false;   // under lock: the job is using the processor
        bool cancelled = false; // under lock
    };
    const std::shared_ptr<CopyRun> copyRun = std::make_shared<CopyRun>();
    std::atomic<bool> copiesCancelled { false };
    std::unique_ptr<MessageThreadTask> housekeeping; // calls collectAndReport while the processor is whole
    double reportedTailSeconds = 0.0; // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaltoProcessor)
};
