#include "KovaltoProcessor.h"

#include "DefaultKit.h"
#include "FactoryKitLocation.h"
#include "FreedMemory.h"
#include "MasterSection.h"
#include "ModuleLifetime.h"
#include "PadDescription.h"
#include "editor/KovaltoEditor.h"
#include "formats/DrumkitFile.h"
#include "formats/HydrogenArchive.h"
#include "formats/KitFileReader.h"
#include "formats/FolderKit.h"
#include "formats/StateChunk.h"

#include <numeric>
#include <utility>

KovaltoProcessor::BusesProperties KovaltoProcessor::makeBusesProperties()
{
    BusesProperties properties;
    for (const auto* name : outputBusNames())
        properties = properties.withOutput (name, juce::AudioChannelSet::stereo(), true);
    return properties;
}

KovaltoProcessor::KovaltoProcessor (StartingKit startingKit)
    : AudioProcessor (makeBusesProperties())
{
    formatManager.registerBasicFormats();
    for (size_t i = 0; i < pads.size(); ++i)
    {
        pads[i].setRandomSeed ((juce::int64) (0x4b6f76616c746fLL + (juce::int64) i * 7919));
        pads[i].readStreamsWith (&diskStreamer);
    }
    applyDefaultKit();
    if (startingKit == StartingKit::factoryKit)
        applyFactoryKit();
    if (getKitIdentity().name.isEmpty())
        identifyKit ({ "New kit", {}, false });
    busMap.update (*this);
    reportedTailSeconds = getTailLengthSeconds();
    housekeeping = std::make_unique<MessageThreadTask> ([this] { collectAndReport(); }, 250);
}

KovaltoProcessor::~KovaltoProcessor()
{
    housekeeping.reset(); // before any member it reads goes

    // A run of copies under way finishes (it skips what is left of its work) before the pads go;
    // one still queued will find itself cancelled.
    copiesCancelled = true;
    {
        std::unique_lock<std::mutex> lock (copyRun->lock);
        copyRun->cancelled = true;
        copyRun->ended.wait (lock, [this] { return ! (copyRun->pending && copyRun->started); });
    }

    // A reader stuck in a read that never returns (a dead mount) is neither waited for nor
    // killed, which would take the host down: the streamer is left to it, in a module kept loaded.
    if (! diskStreamer.stopWithin (500))
    {
        ModuleLifetime::keepLoaded();
        [[maybe_unused]] auto* leftToItsReader = ownedStreamer.release();
    }
}

void KovaltoProcessor::applyDefaultKit()
{
    const auto& kit = defaultKit();

    for (size_t i = 0; i < kit.size(); ++i)
    {
        auto& pad = pads[i];
        pad.name = kit[i].name;
        pad.midiNote = kit[i].midiNote;
        pad.colour = juce::Colour (kit[i].colour);
        pad.outputBus = kit[i].outputBus;
    }
}

juce::File KovaltoProcessor::findFactoryKit()
{
    return FactoryKitLocation::firstExisting (FactoryKitLocation::candidates (FactoryKitLocation::thisBinary()));
}

void KovaltoProcessor::applyFactoryKit()
{
    // A new instance plays on its first note: the default pads take the kit's samples and its
    // hi-hat choke, and keep their names and every host parameter's default. A kit that cannot
    // be read, or of which no sample loads, leaves them empty, as they were.
    const auto kitFile = findFactoryKit();
    if (kitFile == juce::File())
        return;

    const auto read = KitFileReader::read (kitFile, describeKit(), HydrogenArchive::defaultKitsFolder());
    if (! read.succeeded())
        return;

    auto kit = describeKit();
    for (size_t i = 0; i < defaultKit().size() && i < read.kit.pads.size(); ++i)
    {
        kit.pads[i].sample = read.kit.pads[i].sample;
        kit.pads[i].chokeGroup = read.kit.pads[i].chokeGroup;
    }

    if (applyKit (kit, FailedSamples::failTheLoadWhenNoneLoads).applied())
        identifyKit ({ "Factory Kit", kitFile, false });
}

void KovaltoProcessor::identifyKit (const KitIdentity& identity)
{
    auto kit = describeKit();
    const juce::ScopedLock lock (identityLock);
    kitIdentity = identity;
    identifiedKit = std::move (kit);
}

KitIdentity KovaltoProcessor::getKitIdentity() const
{
    return identityOf (describeKit());
}

KitIdentity KovaltoProcessor::identityOf (const KitDescription& now) const
{
    const juce::ScopedLock lock (identityLock);
    auto identity = kitIdentity;
    identity.edited = identity.edited || now != identifiedKit;
    return identity;
}

void KovaltoProcessor::setNumPads (int newNumPads) noexcept
{
    numPads = juce::jlimit (0, maxPads, newNumPads);
}

//==============================================================================
void KovaltoProcessor::loadSampleIntoPad (int padIndex, const juce::File& file, LoadProgress* progress)
{
    if (padIndex < 0 || padIndex >= getNumPads())
        return;

    KitSampleSource source;
    source.path = file;
    KitSampleDecoder::Options options;
    options.progress = progress;
    options.rate = conversionRate.load();
    options.budgetBytes = memoryBudget.availableForLoad();
    options.stallSeconds = unansweredFileSeconds.load();
    options.streamLongerThanSeconds = streamingThreshold (streamSamples.load());
    const auto decoded = KitSampleDecoder::decodeKit ({ source }, sharedFormatManager, options);

    if (decoded.results.empty() || decoded.results.front().set == nullptr)
        return;

    {
        // Never in the middle of a kit being published from another thread.
        const juce::ScopedLock lock (applyLock);
        pads[(size_t) padIndex].setSamples (decoded.results.front().set, source, false);
    }
    makePitchedCopiesOf ({ (size_t) padIndex }); // and accounts for what the kit holds
}

bool KovaltoProcessor::loadKitFromFolder (const juce::File& folder, LoadProgress* progress, juce::StringArray* messages)
{
    return loadRead (FolderKit::read (folder, describeKit()), folder, progress, messages);
}

juce::Result KovaltoProcessor::saveKit (const juce::File& file)
{
    auto result = DrumkitFile::write (describeKit(), file);
    if (result.wasOk())
        identifyKit ({ KitIdentity::nameOf (file), file, false });
    return result;
}

bool KovaltoProcessor::loadKit (const juce::File& file, LoadProgress* progress, juce::StringArray* messages)
{
    return loadRead (KitFileReader::read (file, describeKit(), HydrogenArchive::defaultKitsFolder()), file, progress, messages);
}

bool KovaltoProcessor::loadRead (const KitReadResult& read, const juce::File& file, LoadProgress* progress,
                                 juce::StringArray* messages)
{
    if (messages != nullptr)
        messages->clear();

    if (! read.succeeded())
    {
        if (messages != nullptr)
            messages->add (read.error);
        return false;
    }

    const auto result = applyKit (read.kit, FailedSamples::failTheLoadWhenNoneLoads, progress);

    if (messages != nullptr)
    {
        if (result.error.isNotEmpty())
        {
            messages->add (file.getFullPathName() + ": " + result.error);
        }
        else if (result.applied())
        {
            messages->addArray (read.notices);
            messages->addArray (read.warnings);
            messages->addArray (result.warnings); // the files that did not load
        }
    }

    if (! result.applied())
        return false;

    identifyKit ({ KitIdentity::nameOf (file), file, false });
    notifyKitChanged();
    return true;
}

void KovaltoProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    KitDescription kit;
    {
        // A kit being published is described before or after, never half-way.
        const juce::ScopedLock lock (applyLock);
        kit = describeKit();
    }
    // "Edited" is judged on the kit the state holds, not on another description made later.
    StateChunk::write (kit, destination, identityOf (kit));
}

void KovaltoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A pad the state names no sample for keeps what it holds, except the factory kit a new
    // instance starts with: a project saved while its pads were empty reopens with them empty.
    const auto factoryKit = findFactoryKit();
    const auto factoryKitFolder = factoryKit == juce::File() ? juce::File() : factoryKit.getParentDirectory();

    auto current = describeKit();
    for (auto& pad : current.pads)
        if (factoryKitFolder != juce::File() && pad.sample.layers.empty() && pad.sample.path.isAChildOf (factoryKitFolder))
            pad.sample = {};

    auto read = StateChunk::read (data, sizeInBytes, current);

    if (! read.succeeded())
        return;

    // A project keeps playing the factory kit after the bundle that held it moved.
    for (auto& pad : read.kit.pads)
    {
        pad.sample.path = FactoryKitLocation::relocated (pad.sample.path, factoryKitFolder);
        for (auto& layer : pad.sample.layers)
            for (auto& sample : layer.samples)
                sample.path = FactoryKitLocation::relocated (sample.path, factoryKitFolder);
    }

    const auto applied = applyKit (read.kit, FailedSamples::keepTheirPaths);
    {
        const juce::ScopedLock lock (restoreNoticeLock);
        restoreNotice = applied.leftOut.isEmpty() ? juce::String()
                                                  : "Project restored without some samples: " + applied.leftOut.joinIntoString ("; ")
                                                        + ". Their pads keep their paths, marked missing.";
    }
    editHistory.requestClear(); // the window's edits were made to another kit

    // A project from before kits were named still names the kit the window shows.
    auto identity = read.identity;
    if (identity.name.isEmpty())
        identity = { "Project kit", {}, false };
    identifyKit (identity);
    notifyKitChanged();
}

juce::String KovaltoProcessor::takeRestoreNotice()
{
    const juce::ScopedLock lock (restoreNoticeLock);
    return std::exchange (restoreNotice, {});
}

KitDescription KovaltoProcessor::describeKit() const
{
    KitDescription kit;
    kit.master = { masterVolume.load(), masterPan.load(), masterTune.load(), limiterEnabled.load(), masterVolumeOnEveryBus.load(),
                   masterPanLaw.load(), streamSamples.load() };
    kit.multiOut = multiOut.load();
    kit.numPads = getNumPads();

    for (const auto& pad : pads)
        kit.pads.push_back (PadDescription::of (pad));

    return kit;
}

std::vector<SampleSet::Ptr> KovaltoProcessor::currentSampleSets() const
{
    std::vector<SampleSet::Ptr> sets;
    for (const auto& pad : pads)
        sets.push_back (pad.getSampleSet());
    return sets;
}

void KovaltoProcessor::makePitchedCopies()
{
    std::vector<size_t> all (pads.size());
    std::iota (all.begin(), all.end(), (size_t) 0);
    makePitchedCopiesOf (all);
}

void KovaltoProcessor::makePitchedCopiesOf (const std::vector<size_t>& padIndices)
{
    const float tune = masterTune.load();
    accountForHeldSamples(); // the samples just published among them: copies get only what they leave
    auto room = memoryBudget.availableForLoad() - memoryBudget.held();
    for (const auto i : padIndices)
    {
        if (copiesCancelled.load())
            break;
        const auto before = pads[i].pitchedCopyBytes();
        pads[i].makePitchedCopies (tune, room);
        room -= pads[i].pitchedCopyBytes() - before;
    }
    accountForHeldSamples();
}

void KovaltoProcessor::applyStreamingChoice()
{
    const bool streaming = streamSamples.load();
    if (streaming)
        diskStreamer.start();
    for (auto& pad : pads)
        pad.streamSamplesLongerThan (streamingThreshold (streaming));
}

void KovaltoProcessor::accountForHeldSamples()
{
    const auto before = memoryBudget.held();
    auto now = KitSampleDecoder::bytesHeldBy (currentSampleSets());
    for (const auto& pad : pads)
        now += pad.pitchedCopyBytes();
    memoryBudget.setHeld (now);
    returnFreedMemoryToTheSystem (before - now);
}

namespace
{
    // Every sample of `set` is what its file holds now (a sample made in memory has no file to change).
    bool stillOnTheDisk (const SampleSet* set)
    {
        if (set == nullptr)
            return true;

        for (auto* layer : set->layers)
            for (auto* sample : layer->samples)
                if (const auto& audio = sample->audioOwner(); audio.stamp.isKnown() && FileStamp::of (audio.file) != audio.stamp)
                    return false;

        return true;
    }

    bool streamsSome (const SampleSet* set)
    {
        if (set != nullptr)
            for (auto* layer : set->layers)
                for (auto* sample : layer->samples)
                    if (sample->isStreamed())
                        return true;
        return false;
    }
}

KovaltoProcessor::KitApplyResult KovaltoProcessor::applyKit (const KitDescription& description, FailedSamples failed,
                                                             LoadProgress* progress)
{
    auto kit = description;
    kit.holdToRanges();

    // A pad keeps its samples only when they are what it would load now: the same source, all
    // loaded, their files unchanged on the disk, and held whole if the kit streams nothing
    // (one held whole streams as it is published).
    const auto count = juce::jmin (kit.pads.size(), pads.size());
    std::vector<KitSampleSource> held;
    std::vector<SampleSet::Ptr> heldSets;
    std::vector<bool> unchanged;
    for (size_t i = 0; i < count; ++i)
    {
        held.push_back (pads[i].getSampleSource());
        heldSets.push_back (pads[i].getSampleSet());
        unchanged.push_back (stillOnTheDisk (heldSets.back().get()) && (kit.master.streamSamples || ! streamsSome (heldSets.back().get())));
    }

    std::vector<size_t> padsToLoad;
    std::vector<KitSampleSource> sources;

    for (size_t i = 0; i < count; ++i)
    {
        if (kit.pads[i].sample != held[i] || held[i].missing || ! unchanged[i])
        {
            padsToLoad.push_back (i);
            sources.push_back (kit.pads[i].sample);
        }
    }

    // Samples another pad holds unchanged are shared, not decoded again: removing a pad from the
    // middle of the kit, or undoing that, moves every later pad's samples by one. A restore takes
    // what of them was missing along too; a load, and a pad that could not load its own samples,
    // try them again.
    std::vector<KitSampleDecoder::Result> decodedFor (sources.size());
    std::vector<KitSampleSource> sourcesToDecode;
    std::vector<size_t> toDecode;

    for (size_t k = 0; k < sources.size(); ++k)
    {
        size_t holder = 0;
        while (holder < count
               && (sources[k].isEmpty() || held[holder] != sources[k] || ! unchanged[holder]
                   || (held[holder].missing && (holder == padsToLoad[k] || failed == FailedSamples::failTheLoadWhenNoneLoads))))
            ++holder;

        if (holder < count)
        {
            const auto& set = heldSets[holder];
            decodedFor[k] = { set != nullptr ? set->copySharingSamples() : nullptr, held[holder].missing };
        }
        else
        {
            sourcesToDecode.push_back (sources[k]);
            toDecode.push_back (k);
        }
    }

    // Every other file some pad holds unchanged is taken from there too.
    KitSampleDecoder::Options options;
    for (const auto& set : heldSets)
        if (set != nullptr)
            for (auto* layer : set->layers)
                for (auto* sample : layer->samples)
                    options.held.push_back (sample);

    options.progress = progress;
    options.rate = conversionRate.load();
    options.budgetBytes = memoryBudget.availableForLoad();
    options.stallSeconds = unansweredFileSeconds.load();
    options.streamLongerThanSeconds = streamingThreshold (kit.master.streamSamples);
    auto decoded = KitSampleDecoder::decodeKit (sourcesToDecode, sharedFormatManager, options);
    options.held.clear();
    heldSets.clear();

    KitApplyResult result;
    result.warnings = decoded.failures;
    result.leftOut = decoded.leftOut;

    if (decoded.cancelled)
    {
        result.cancelled = true;
        return result;
    }

    if (decoded.refusal.isNotEmpty())
    {
        if (failed == FailedSamples::failTheLoadWhenNoneLoads)
        {
            result.error = decoded.refusal;
            return result;
        }

        // A project is restored whole, its samples named and marked, so that its next save keeps them.
        result.warnings.add (decoded.refusal);
        result.leftOut.add (decoded.refusal);
        decoded.results.assign (sourcesToDecode.size(), {});
        for (size_t d = 0; d < sourcesToDecode.size(); ++d)
            decoded.results[d].someMissing = ! sourcesToDecode[d].isEmpty();
    }
    else if (failed == FailedSamples::failTheLoadWhenNoneLoads && decoded.filesNamed > 0 && decoded.filesLoaded == 0
             && toDecode.size() == sources.size())
    {
        result.error = "not one of its samples could be loaded ("
                     + juce::String (decoded.failures.size() == 1 ? decoded.failures[0]
                                                                   : decoded.failures[0] + "; and "
                                                                         + juce::String (decoded.failures.size() - 1) + " more")
                     + ")";
        return result;
    }

    for (size_t d = 0; d < toDecode.size() && d < decoded.results.size(); ++d)
        decodedFor[toDecode[d]] = std::move (decoded.results[d]);
    decoded.results.clear();

    {
        // Settings and samples appear together: the state writer takes this lock too.
        const juce::ScopedLock lock (applyLock);

        setNumPads (kit.numPads);
        masterVolume = kit.master.volume;
        masterPan = kit.master.pan;
        masterTune = kit.master.tune;
        masterPanLaw = kit.master.panLaw;
        limiterEnabled = kit.master.limiterEnabled;
        masterVolumeOnEveryBus = kit.master.volumeOnEveryBus;
        streamSamples = kit.master.streamSamples;
        applyStreamingChoice(); // before the new samples are published, so they take it
        multiOut = kit.multiOut;

        for (size_t i = 0; i < count; ++i)
            PadDescription::applySettings (kit.pads[i], pads[i]);

        for (size_t k = 0; k < padsToLoad.size(); ++k)
        {
            const auto& samples = decodedFor[k];
            // A pad whose samples did not load plays silence, never the kit's before.
            pads[padsToLoad[k]].setSamples (samples.set, sources[k], samples.someMissing, false);
            result.padsLoaded += samples.set != nullptr ? 1 : 0;
            result.padsMissing += samples.someMissing ? 1 : 0;
        }
    }

    decodedFor.clear();
    for (const auto k : padsToLoad)
        pads[k].freeReplacedSamples();

    makePitchedCopies(); // and accounts for what the kit holds
    return result;
}

void KovaltoProcessor::tellHostTheParameters()
{
    // An LV2 host reads the parameters as properties and knows only the values the plug-in has
    // sent it (the framework's wrapper sends a value when it changes and answers no request for
    // them): it is told them all whenever it may not know them.
    if (wrapperType == wrapperType_LV2)
        hostParameters.announceEveryValue();
    else
        hostParameters.notifyHostOfChanges();
}

void KovaltoProcessor::notifyKitChanged()
{
    tellHostTheParameters();

    const juce::ScopedLock lock (kitChangedLock);

    if (onKitChanged)
        onKitChanged();
}

//==============================================================================
void KovaltoProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A new rate: every pad's samples converted at once on a pool of threads, each shared sample
    // once, before the pads publish them. Loads that start from here on convert to it themselves
    // (a load already decoding converts again as it publishes).
    SampleRateConverter::Conversions converted;
    std::vector<SampleSet::Ptr> previousSets; // keeps the samples `converted` names alive

    const bool newRate = conversionRate.exchange (sampleRate) != sampleRate;

    if (newRate)
    {
        for (const auto& pad : pads)
            previousSets.push_back (pad.getSampleSet());
        converted = KitSampleDecoder::reconvert (previousSets, sampleRate, sharedFormatManager, 0, unansweredFileSeconds.load());
    }

    // Every pad, not only the active ones: a kit or state may raise numPads at any time.
    for (auto& pad : pads)
        pad.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock, &converted);
    applyStreamingChoice();

    if (newRate)
    {
        previousSets.clear();
        converted.clear();
        accountForHeldSamples();
        returnFreedMemoryToTheSystem (memoryBudget.held()); // the samples at the old rate, let go
    }
    makePitchedCopies(); // of the samples at a new rate, or streamed now

    masterSection.prepare (sampleRate);

    if (wrapperType == wrapperType_LV2)
        tellHostTheParameters(); // an LV2 host activates the plug-in right after making it
    preparedBlockSize.store (juce::jmax (1, maximumExpectedSamplesPerBlock), std::memory_order_relaxed);
    busMap.update (*this);
}

void KovaltoProcessor::releaseResources()
{
    for (auto& pad : pads)
        pad.reset();
}

void KovaltoProcessor::reset()
{
    // The host may call this from any thread: the audio thread silences the pads itself.
    silenceRequested = true;
}

double KovaltoProcessor::getTailLengthSeconds() const
{
    double longest = 0.0;
    const int activePads = getNumPads();

    for (int i = 0; i < activePads; ++i)
        longest = juce::jmax (longest, pads[(size_t) i].tailSeconds());

    return longest;
}

void KovaltoProcessor::collectAndReport()
{
    for (auto& pad : pads)
        pad.collectRetiredSamples();

    // Copies only once a pitch has held still for a tick: a knob being turned or automated
    // plays through the interpolator.
    const float tune = masterTune.load();
    std::vector<size_t> due;
    for (size_t i = 0; i < pads.size(); ++i)
        if (pads[i].pitchedCopiesDue (tune))
            due.push_back (i);

    if (! due.empty())
    {
        std::lock_guard<std::mutex> lock (copyRun->lock);
        if (! copyRun->pending)
        {
            copyRun->pending = true;
            decodingThreads->runLater ([this, run = copyRun, due] {
                {
                    std::lock_guard<std::mutex> starting (run->lock);
                    if (run->cancelled)
                    {
                        run->pending = false;
                        return;
                    }
                    run->started = true;
                }

                makePitchedCopiesOf (due);

                std::lock_guard<std::mutex> ended (run->lock);
                run->pending = run->started = false;
                run->ended.notify_all();
            });
        }
    }

    const double tail = getTailLengthSeconds();

    if (tail != reportedTailSeconds)
    {
        reportedTailSeconds = tail;
        // JUCE 7 has no detail of its own for the tail; hosts read it again with the latency.
        updateHostDisplay (ChangeDetails().withLatencyChanged (true));
    }
}

bool KovaltoProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty() || layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    for (int i = 1; i < layouts.outputBuses.size(); ++i)
    {
        const auto& set = layouts.outputBuses.getReference (i);
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void KovaltoProcessor::processorLayoutsChanged()
{
    busMap.update (*this);
}

void KovaltoProcessor::hitPad (int padIndex, float velocity)
{
    const int activePads = getNumPads();
    if (padIndex < 0 || padIndex >= activePads)
        return;

    auto& pad = pads[(size_t) padIndex];

    // The stops are queued before the hit, so the audio thread applies them in the same block.
    if (const int group = pad.chokeGroup.load(); group >= 0)
        for (int j = 0; j < activePads; ++j)
            if (j != padIndex && pads[(size_t) j].chokeGroup.load() == group)
                pads[(size_t) j].requestChoke();

    pad.requestTrigger (velocity);
}

void KovaltoProcessor::releasePad (int padIndex)
{
    if (padIndex >= 0 && padIndex < getNumPads() && ! pads[(size_t) padIndex].oneShot.load())
        pads[(size_t) padIndex].requestStop();
}

int KovaltoProcessor::findPadForNote (int note, int activePads) const noexcept
{
    for (int i = 0; i < activePads; ++i)
        if (pads[(size_t) i].midiNote.load (std::memory_order_relaxed) == note)
            return i;

    return -1;
}

bool KovaltoProcessor::changesPlayback (const juce::uint8* data, int numBytes) noexcept
{
    // Only these take effect at their own frame; splitting the render at every controller,
    // aftertouch or clock byte would cost a full effect-chain pass per event for nothing.
    if (numBytes < 3)
        return false;

    const int status = data[0] & 0xf0;
    const int controller = data[1] & 0x7f;
    return status == 0x80 || status == 0x90
        || (status == 0xb0 && (controller == allSoundOff || controller == allNotesOff));
}

void KovaltoProcessor::handleMidiEvent (const juce::uint8* data, int numBytes, int activePads) noexcept
{
    // Read the bytes in place: making a juce::MidiMessage of a long SysEx would allocate.
    if (numBytes < 3)
        return; // not a note or controller message

    const int status = data[0] & 0xf0;
    const int note = data[1] & 0x7f;
    const int velocity = data[2] & 0x7f;

    if (status == 0xb0)
    {
        if (note == allSoundOff)
            for (auto& pad : pads)
                pad.fadeToSilence();
        else if (note == allNotesOff)
            for (int i = 0; i < activePads; ++i)
                if (! pads[(size_t) i].oneShot.load (std::memory_order_relaxed))
                    pads[(size_t) i].stop();
    }
    else if (status == 0x90 && velocity > 0)
    {
        lastNoteOn.record (note); // also notes no pad plays yet: the editor may be learning one

        const int index = findPadForNote (note, activePads);
        if (index < 0)
            return;

        auto& pad = pads[(size_t) index];
        const int group = pad.chokeGroup.load (std::memory_order_relaxed);

        if (group >= 0)
            for (int j = 0; j < activePads; ++j)
                if (j != index && pads[(size_t) j].chokeGroup.load (std::memory_order_relaxed) == group)
                    pads[(size_t) j].choke();

        pad.trigger ((float) velocity * (1.0f / 127.0f));
    }
    else if (status == 0x80 || status == 0x90) // a note-on with velocity 0 is a note-off
    {
        const int index = findPadForNote (note, activePads);
        if (index >= 0 && ! pads[(size_t) index].oneShot.load (std::memory_order_relaxed))
            pads[(size_t) index].stop();
    }
}

int KovaltoProcessor::updateActivePads (int activePads) noexcept
{
    // Pads that have just left the kit fade out (and are rendered until they are quiet); the
    // returned count covers every pad that still has something to render.
    int padsToRender = activePads;

    for (int i = 0; i < maxPads; ++i)
    {
        auto& pad = pads[(size_t) i];
        pad.setActive (i < activePads);

        if (i >= activePads && ! pad.isSilent())
            padsToRender = i + 1;
    }

    return padsToRender;
}

void KovaltoProcessor::renderPads (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                   int padsToRender, float tune) noexcept
{
    if (numSamples <= 0)
        return;

    const int numChannels = buffer.getNumChannels();
    const int fullLength = buffer.getNumSamples();
    const int mainChannels = juce::jmin (numChannels, 2);
    const bool separateOutputs = multiOut.load (std::memory_order_relaxed);
    auto* const* channels = buffer.getArrayOfWritePointers();

    // A host may send a longer block than it prepared for: hand the pads pieces no longer than
    // that, so their work buffers never have to grow (allocate) on this thread.
    const int prepared = preparedBlockSize.load (std::memory_order_relaxed);
    const int piece = prepared > 0 ? prepared : numSamples;

    for (int offset = 0; offset < numSamples; offset += piece)
    {
        const int length = juce::jmin (piece, numSamples - offset);

        for (int i = 0; i < padsToRender; ++i)
        {
            auto& pad = pads[(size_t) i];
            if (! pad.hasWork())
            {
                pad.skipBlock();
                continue;
            }

            const int first = busMap.firstChannelFor (pad.outputBus.load (std::memory_order_relaxed), separateOutputs, numChannels);

            // A view on the host's own channel memory: the pad's bus pair, or the main pair.
            juce::AudioBuffer<float> target (channels + first, first > 0 ? 2 : mainChannels, fullLength);
            pad.renderNextBlock (target, startSample + offset, length, tune);
        }
    }
}

void KovaltoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    buffer.clear();

    if (silenceRequested.exchange (false))
        for (auto& pad : pads)
            pad.reset();

    const int numSamples = buffer.getNumSamples();

    // Rendering offline, the block waits for the disk rather than cut streamed hits short. Once a
    // wait has run out (a file on a dead mount), blocks go on without waiting until the reader
    // has caught up again: a bounce must not take ten seconds a block.
    if (isNonRealtime())
        offlineWaitRanOut = ! diskStreamer.waitForFramesAhead (StreamRing::capacity / 2, offlineWaitRanOut ? 0 : 10000);

    const int activePads = getNumPads();
    const int padsToRender = updateActivePads (activePads);
    const float tune = masterTune.load();

    // Notes and the two panic controllers take effect at their own frame: render up to each,
    // apply it, go on.
    int rendered = 0;
    for (const auto metadata : midi)
    {
        if (! changesPlayback (metadata.data, metadata.numBytes))
            continue;

        const int position = juce::jlimit (0, numSamples, metadata.samplePosition);
        renderPads (buffer, rendered, position - rendered, padsToRender, tune);
        rendered = juce::jmax (rendered, position);
        handleMidiEvent (metadata.data, metadata.numBytes, activePads);
    }
    renderPads (buffer, rendered, numSamples - rendered, padsToRender, tune);

    // Without separate outputs the auxiliary pairs are silent: no need to scale them.
    const MasterSection::Settings master { masterVolume.load(), masterPan.load(), limiterEnabled.load(),
                                           masterVolumeOnEveryBus.load() && multiOut.load(), masterPanLaw.load() };
    const auto levels = masterSection.process (buffer, master);
    levelLeft.store (levels.left);
    levelRight.store (levels.right);
}

//==============================================================================
juce::AudioProcessorEditor* KovaltoProcessor::createEditor()
{
    return new KovaltoEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KovaltoProcessor();
}
