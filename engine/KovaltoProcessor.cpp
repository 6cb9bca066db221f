#include "KovaltoProcessor.h"

#include "DefaultKit.h"
#include "MasterSection.h"
#include "PadDescription.h"
#include "editor/KovaltoEditor.h"
#include "formats/DrumkitFile.h"
#include "formats/FolderKit.h"
#include "formats/StateChunk.h"

KovaltoProcessor::BusesProperties KovaltoProcessor::makeBusesProperties()
{
    BusesProperties properties;
    for (const auto* name : outputBusNames())
        properties = properties.withOutput (name, juce::AudioChannelSet::stereo(), true);
    return properties;
}

KovaltoProcessor::KovaltoProcessor()
    : AudioProcessor (makeBusesProperties())
{
    formatManager.registerBasicFormats();
    applyDefaultKit();
}

KovaltoProcessor::~KovaltoProcessor() = default;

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

void KovaltoProcessor::setNumPads (int newNumPads) noexcept
{
    numPads = juce::jlimit (0, maxPads, newNumPads);
}

//==============================================================================
void KovaltoProcessor::loadSampleIntoPad (int padIndex, const juce::File& file)
{
    loadPadSamples (padIndex, file, nullptr);
}

bool KovaltoProcessor::loadPadSamples (int padIndex, const juce::File& file, LoadProgress* progress)
{
    if (padIndex < 0 || padIndex >= getNumPads())
        return false;

    // A file or a folder of velocity layers; nothing changes when none of it decodes.
    const KitSampleSource source { file };
    const auto decoded = KitSampleDecoder::decode ({ source }, formatManager, progress);

    // The pad count may have shrunk while the files decoded on another thread.
    if (decoded.empty() || decoded[0].set == nullptr || padIndex >= getNumPads())
        return false;

    pads[(size_t) padIndex].setSamples (decoded[0].set, source, false);
    return true;
}

void KovaltoProcessor::loadKitFromFolder (const juce::File& folder)
{
    backgroundLoader.callOffAll();
    const auto read = FolderKit::read (folder, describeKit());

    if (read.succeeded() && applyKit (read.kit, FailedSamples::leaveThePad).padsLoaded > 0)
        notifyKitChanged();
}

bool KovaltoProcessor::saveKit (const juce::File& file)
{
    return DrumkitFile::write (describeKit(), file);
}

bool KovaltoProcessor::loadKit (const juce::File& file)
{
    backgroundLoader.callOffAll();
    const auto read = DrumkitFile::read (file, describeKit());

    if (! read.succeeded())
        return false;

    applyKit (read.kit, FailedSamples::keepTheirPaths);
    notifyKitChanged();
    return true;
}

void KovaltoProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    StateChunk::write (describeKit(), destination);
}

void KovaltoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The host's kit is the one it expects on return, whatever the editor was loading.
    backgroundLoader.callOffAll();
    const auto read = StateChunk::read (data, sizeInBytes, describeKit());

    if (! read.succeeded())
        return;

    applyKit (read.kit, FailedSamples::keepTheirPaths);
    notifyKitChanged();
}

KitDescription KovaltoProcessor::describeKit() const
{
    KitDescription kit;
    kit.master = { masterVolume.load(), masterPan.load(), masterTune.load(), limiterEnabled.load() };
    kit.multiOut = multiOut.load();
    kit.numPads = getNumPads();

    for (const auto& pad : pads)
        kit.pads.push_back (PadDescription::of (pad));

    return kit;
}

KovaltoProcessor::KitApplyResult KovaltoProcessor::applyKit (const KitDescription& description, FailedSamples failed,
                                                             LoadProgress* progress)
{
    auto kit = description;
    kit.holdToRanges();

    // Held from the comparison below to the last publication, so that no other load changes the
    // pads in between.
    const juce::ScopedLock lock (applyLock);

    // Only samples a pad does not hold yet are decoded (or samples it could not load before).
    const auto count = juce::jmin (kit.pads.size(), pads.size());
    std::vector<size_t> padsToLoad;
    std::vector<KitSampleSource> sources;

    for (size_t i = 0; i < count; ++i)
    {
        const auto current = pads[i].getSampleSource();

        if (kit.pads[i].sample != current || current.missing)
        {
            padsToLoad.push_back (i);
            sources.push_back (kit.pads[i].sample);
        }
    }

    const auto decoded = KitSampleDecoder::decode (sources, formatManager, progress);

    KitApplyResult result;

    if (progress != nullptr && progress->cancelled.load())
    {
        result.cancelled = true;
        return result;
    }

    setNumPads (kit.numPads);
    masterVolume = kit.master.volume;
    masterPan = kit.master.pan;
    masterTune = kit.master.tune;
    limiterEnabled = kit.master.limiterEnabled;
    multiOut = kit.multiOut;

    for (size_t i = 0; i < count; ++i)
        PadDescription::applySettings (kit.pads[i], pads[i]);

    for (size_t k = 0; k < padsToLoad.size(); ++k)
    {
        auto& pad = pads[padsToLoad[k]];
        const auto& source = sources[k];
        const auto& samples = decoded[k];

        if (source.isEmpty())
        {
            pad.setSamples (nullptr, source, false);
        }
        else if (samples.set != nullptr)
        {
            pad.setSamples (samples.set, source, samples.someMissing);
            ++result.padsLoaded;
            result.padsMissing += samples.someMissing ? 1 : 0;
        }
        else if (failed == FailedSamples::keepTheirPaths)
        {
            pad.nameMissingSamples (source);
            ++result.padsMissing;
        }
    }

    return result;
}

namespace
{
    // On the message thread when there is one (a command-line tool may have none).
    void callOnMessageThread (std::function<void()> call)
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync (std::move (call));
        else
            call();
    }
}

void KovaltoProcessor::loadKitInBackground (KitDescription kit, std::function<void (KitApplyResult)> onLoaded)
{
    backgroundLoader.start (
        [this, kit = std::move (kit), onLoaded = std::move (onLoaded)] (LoadProgress& progress) {
            const auto result = applyKit (kit, FailedSamples::keepTheirPaths, &progress);

            if (! result.cancelled)
                notifyKitChanged();

            if (onLoaded)
                callOnMessageThread ([onLoaded, result] { onLoaded (result); });
        },
        true);
}

void KovaltoProcessor::loadSampleIntoPadInBackground (int padIndex, juce::File file, std::function<void (bool)> onLoaded)
{
    backgroundLoader.start (
        [this, padIndex, file = std::move (file), onLoaded = std::move (onLoaded)] (LoadProgress& progress) {
            const bool loaded = loadPadSamples (padIndex, file, &progress);

            if (onLoaded)
                callOnMessageThread ([onLoaded, loaded] { onLoaded (loaded); });
        },
        false);
}

void KovaltoProcessor::notifyKitChanged()
{
    const juce::ScopedLock lock (kitChangedLock);

    if (onKitChanged)
        onKitChanged();
}

//==============================================================================
void KovaltoProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Every pad, not only the active ones: a kit or state may raise numPads at any time.
    for (auto& pad : pads)
        pad.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    preparedBlockSize.store (juce::jmax (1, maximumExpectedSamplesPerBlock), std::memory_order_relaxed);
}

void KovaltoProcessor::releaseResources()
{
    for (auto& pad : pads)
        pad.reset();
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

int KovaltoProcessor::findPadForNote (int note, int activePads) const noexcept
{
    for (int i = 0; i < activePads; ++i)
        if (pads[(size_t) i].midiNote.load (std::memory_order_relaxed) == note)
            return i;

    return -1;
}

void KovaltoProcessor::handleMidiEvent (const juce::uint8* data, int numBytes, int activePads) noexcept
{
    // Read the bytes in place: making a juce::MidiMessage of a long SysEx would allocate.
    if (numBytes < 3)
        return; // not a note message

    const int status = data[0] & 0xf0;
    const int note = data[1] & 0x7f;
    const int velocity = data[2] & 0x7f;

    if (status == 0x90 && velocity > 0)
    {
        const int index = findPadForNote (note, activePads);
        if (index < 0)
            return;

        auto& pad = pads[(size_t) index];
        const int group = pad.chokeGroup.load (std::memory_order_relaxed);

        if (group >= 0)
            for (int j = 0; j < activePads; ++j)
                if (j != index && pads[(size_t) j].chokeGroup.load (std::memory_order_relaxed) == group)
                    pads[(size_t) j].stop();

        pad.trigger ((float) velocity * (1.0f / 127.0f));
    }
    else if (status == 0x80 || status == 0x90) // a note-on with velocity 0 is a note-off
    {
        const int index = findPadForNote (note, activePads);
        if (index >= 0 && ! pads[(size_t) index].oneShot.load (std::memory_order_relaxed))
            pads[(size_t) index].stop();
    }
}

void KovaltoProcessor::renderPads (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                   int activePads, float tune) noexcept
{
    if (numSamples <= 0)
        return;

    const int numChannels = buffer.getNumChannels();
    const int fullLength = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();

    // Views on the host's own channel memory; a bus the buffer lacks falls back to the main pair.
    juce::AudioBuffer<float> mainPair (channels, juce::jmin (numChannels, 2), fullLength);

    // A host may send a longer block than it prepared for: hand the pads pieces no longer than
    // that, so their work buffers never have to grow (allocate) on this thread.
    const int prepared = preparedBlockSize.load (std::memory_order_relaxed);
    const int piece = prepared > 0 ? prepared : numSamples;

    for (int offset = 0; offset < numSamples; offset += piece)
    {
        const int length = juce::jmin (piece, numSamples - offset);

        for (int i = 0; i < activePads; ++i)
        {
            auto& pad = pads[(size_t) i];
            const int bus = pad.outputBus.load (std::memory_order_relaxed);

            if (bus > 0 && 2 * bus + 1 < numChannels)
            {
                juce::AudioBuffer<float> auxPair (channels + 2 * bus, 2, fullLength);
                pad.renderNextBlock (auxPair, startSample + offset, length, tune);
            }
            else
            {
                pad.renderNextBlock (mainPair, startSample + offset, length, tune);
            }
        }
    }
}

void KovaltoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    buffer.clear();

    const int numSamples = buffer.getNumSamples();
    const int activePads = getNumPads();
    const float tune = masterTune.load();

    // Every event takes effect at its own frame: render up to it, apply it, go on.
    int rendered = 0;
    for (const auto metadata : midi)
    {
        const int position = juce::jlimit (0, numSamples, metadata.samplePosition);
        renderPads (buffer, rendered, position - rendered, activePads, tune);
        rendered = juce::jmax (rendered, position);
        handleMidiEvent (metadata.data, metadata.numBytes, activePads);
    }
    renderPads (buffer, rendered, numSamples - rendered, activePads, tune);

    juce::AudioBuffer<float> mainPair (buffer.getArrayOfWritePointers(), juce::jmin (buffer.getNumChannels(), 2), numSamples);
    const MasterSection::Settings master { masterVolume.load(), masterPan.load(), limiterEnabled.load() };
    const auto levels = MasterSection::process (mainPair, master);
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
