/*
 * Finds a built VST3 or LV2 bundle through environment variables, instantiates it with JUCE's
 * hosting classes and gives tests the steps around it. Both loaders end in one shared load, which
 * scans, creates the instance and keeps the format alive beside it. A loaded instance is not yet
 * prepared: enableAllBusesAndPrepare or setLayoutAndPrepare must succeed before renderBlocks plays
 * it. State for setStateInformation comes either from hostStateWith, which edits what the instance
 * saves, or from vst3HostState, which needs no instance.
 */
#include "HostedPlugin.h"

#include <cstdlib>

namespace juce
{
    // JUCE's own one-step message dispatch (what its modal loops use); modal loops are off here.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace host
{
    const char* const lv2Uri = "https://kovalto.audio/plugins/kovalto";

    namespace
    {
        juce::File fileFromEnvironment (const char* variable)
        {
            // An unset variable and an empty one both give a null File, which the callers test
            // for; a set one should hold an absolute path, as juce::File expects.
            const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
            return value.isEmpty() ? juce::File() : juce::File (value);
        }
    }

    juce::File builtVst3Bundle()
    {
        return fileFromEnvironment ("KOVALTO_VST3_BUNDLE");
    }

    juce::File builtLv2Bundle()
    {
        const auto fromEnvironment = fileFromEnvironment ("KOVALTO_LV2_BUNDLE");

        if (fromEnvironment != juce::File())
            return fromEnvironment;

        // With the VST3 bundle at /b/VST3/Kovalto.vst3 this gives /b/LV2/Kovalto.lv2. Whether it
        // exists is left to loadLv2, which checks isDirectory.
        const auto vst3 = builtVst3Bundle();
        return vst3 == juce::File() ? juce::File()
                                    : vst3.getParentDirectory().getSiblingFile ("LV2").getChildFile ("Kovalto.lv2");
    }

    //==========================================================================
    std::unique_ptr<HostedPlugin> HostedPlugin::loadVst3 (juce::String& error, double sampleRate, int blockSize)
    {
        const auto bundle = builtVst3Bundle();

        if (! bundle.isDirectory())
        {
            error = "no VST3 bundle at '" + bundle.getFullPathName() + "' (set KOVALTO_VST3_BUNDLE)";
            return nullptr;
        }

        return load (std::make_unique<juce::VST3PluginFormat>(), bundle.getFullPathName(), {}, sampleRate, blockSize, error);
    }

    std::unique_ptr<HostedPlugin> HostedPlugin::loadPreparedVst3 (juce::String& error)
    {
        auto hosted = loadVst3 (error);

        // A null result passes through with the error loadVst3 wrote; only a refused bus layout
        // gets a message here.
        if (hosted != nullptr && ! hosted->enableAllBusesAndPrepare())
        {
            error = "the VST3 instance refused every bus on";
            return nullptr;
        }

        return hosted;
    }

    std::unique_ptr<HostedPlugin> HostedPlugin::loadLv2 (juce::String& error, double sampleRate, int blockSize)
    {
        const auto bundle = builtLv2Bundle();

        if (! bundle.isDirectory())
        {
            error = "no LV2 bundle at '" + bundle.getFullPathName() + "' (set KOVALTO_LV2_BUNDLE)";
            return nullptr;
        }

        // LV2 plug-ins are found by URI among the bundles the format has seen, and the first bundle
        // seen wins. The format scans ~/.lv2 as it is made: point HOME elsewhere meanwhile, so a
        // copy installed there cannot stand in for the one just built.
        std::unique_ptr<juce::AudioPluginFormat> format;
        {
            // HOME belongs to the whole process, so it is put back as soon as the format is made,
            // before the scan and the instantiation in load.
            const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
            ::setenv ("HOME", bundle.getParentDirectory().getFullPathName().toRawUTF8(), 1);
            format = std::make_unique<juce::LV2PluginFormat>();
            ::setenv ("HOME", home.toRawUTF8(), 1);
        }

        // An LV2 plug-in is asked for by URI, not by path, so the folder holding the bundle goes
        // along as the search path for load to scan first.
        return load (std::move (format), lv2Uri,
                     juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), sampleRate, blockSize, error);
    }

    std::unique_ptr<HostedPlugin> HostedPlugin::load (std::unique_ptr<juce::AudioPluginFormat> format,
                                                      const juce::String& fileOrIdentifier,
                                                      const juce::FileSearchPath& searchPath,
                                                      double sampleRate, int blockSize, juce::String& error)
    {
        // Only LV2 passes a search path. The scan must precede findAllTypesForFile, which could
        // not resolve the URI otherwise; it does not recurse and does not allow asynchronous
        // instantiation.
        if (searchPath.getNumPaths() > 0)
            format->searchPathsForPlugins (searchPath, false, false);

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, fileOrIdentifier);

        if (found.isEmpty())
        {
            error = format->getName() + " found no plug-in in '" + fileOrIdentifier + "'";
            return nullptr;
        }

        std::unique_ptr<HostedPlugin> hosted (new HostedPlugin());
        // A file may describe several plug-ins; the first one is taken.
        hosted->pluginDescription = *found.getFirst();
        hosted->instance = format->createInstanceFromDescription (hosted->pluginDescription, sampleRate, blockSize, error);

        if (hosted->instance == nullptr)
        {
            // The format's own message is kept when it gave one.
            if (error.isEmpty())
                error = format->getName() + " could not create '" + fileOrIdentifier + "'";
            return nullptr;
        }

        // The format moves in only on success, since the error texts above still call it. On
        // failure the half-filled object dies first, with a null instance, then the format.
        hosted->format = std::move (format);
        hosted->sampleRate = sampleRate;
        hosted->blockSize = blockSize;
        return hosted;
    }

    HostedPlugin::~HostedPlugin()
    {
        // The instance is null when load gives up after a failed creation. Resetting it here ends
        // it before the members are destroyed, so the format outlives it whatever their
        // declaration order.
        if (instance != nullptr)
            instance->releaseResources();

        instance.reset();
    }

    bool HostedPlugin::enableAllBusesAndPrepare (double newSampleRate, int newBlockSize)
    {
        // Buses are changed before prepareToPlay, because the layout must be settled when the
        // plug-in prepares. On refusal nothing is prepared and the stored rate and block size stay
        // as they were.
        if (! instance->enableAllBuses())
            return false;

        prepare (newSampleRate, newBlockSize);
        return true;
    }

    bool HostedPlugin::setLayoutAndPrepare (const juce::AudioProcessor::BusesLayout& layout, double newSampleRate, int newBlockSize)
    {
        if (! instance->setBusesLayout (layout))
            return false;

        prepare (newSampleRate, newBlockSize);
        return true;
    }

    void HostedPlugin::prepare (double newSampleRate, int newBlockSize)
    {
        sampleRate = newSampleRate;
        blockSize = newBlockSize;
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        // The offline flag reaches the plug-in only here, which is why playInRealTime has no
        // effect until the next prepare.
        instance->setNonRealtime (offline);
        instance->prepareToPlay (sampleRate, blockSize);
    }

    bool HostedPlugin::isLv2() const
    {
        return pluginDescription.pluginFormatName == "LV2";
    }

    // Hosts wrap the plug-in's own state: VST3 as base64 "IComponent" data in JUCE's host XML,
    // LV2 as a string property inside a Turtle document.
    juce::MemoryBlock HostedPlugin::hostStateWith (const juce::MemoryBlock& pluginChunk)
    {
        juce::MemoryBlock wrapped;
        // The instance's current state serves as the template: only the plug-in's chunk is
        // swapped, and the rest of the wrapper stays as the host wrote it.
        instance->getStateInformation (wrapped);

        if (isLv2())
        {
            // JUCE's LV2 client keeps its chunk in the "StateString" property, in JUCE's own
            // base64 form.
            auto text = wrapped.toString();
            // The value lies between the first two quotes after the property. If ':StateString>'
            // begins at 0 and a space follows, the quote is at 14 and start is 15. A missing quote
            // gives -1 + 1 = 0, hence the test for start <= 0.
            const int property = text.indexOf (":StateString>");
            const int start = text.indexOfChar (property, '"') + 1;
            const int end = text.indexOfChar (start, '"');
            if (property < 0 || start <= 0 || end < 0)
                return {};
            text = text.replaceSection (start, end - start, pluginChunk.toBase64Encoding());
            return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};
        auto* component = xml->getChildByName ("IComponent");
        // The old base64 text has to go first, or the new chunk would be appended to it.
        component->deleteAllTextElements();
        component->addTextElement (pluginChunk.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    //==========================================================================
    Rendered renderBlocks (juce::AudioPluginInstance& plugin, int blockSize, int numBlocks, const std::vector<TimedMidi>& events,
                           const std::function<void (int block)>& beforeBlock)
    {
        // JUCE passes input and output through the same buffer, so it needs the larger of the two
        // channel counts.
        const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        Rendered result;
        result.audio.setSize (channels, blockSize * numBlocks);
        result.audio.clear();

        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            const int blockStart = b * blockSize;
            midi.clear();

            // The half-open window delivers an event once. With blocks of 512, frame 10 lands in
            // block 0 at offset 10 and frame 1000 in block 1 at offset 488; frames outside the
            // render are dropped.
            for (const auto& event : events)
                if (event.frame >= blockStart && event.frame < blockStart + blockSize)
                    midi.addEvent (event.message, event.frame - blockStart);

            if (beforeBlock)
                beforeBlock (b);

            // Hosts hand over dirty buffers; the plug-in must overwrite, not add.
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.25f, blockSize);

            plugin.processBlock (block, midi);

            for (int c = 0; c < channels; ++c)
                result.audio.copyFrom (c, blockStart, block, c, 0, blockSize);

            // The buffer that carried the input now holds what processBlock left in it. Offset 5
            // in block 2 of 512 frames is recorded as frame 1029. The clear at the top of the loop
            // keeps these events from being fed back.
            for (const auto metadata : midi)
                result.midiOut.push_back ({ blockStart + metadata.samplePosition, metadata.getMessage() });
        }

        return result;
    }

    float peak (const juce::AudioBuffer<float>& audio, int firstChannel, int numChannels)
    {
        // A negative count means the channels from firstChannel on: with 6 channels and
        // firstChannel 2, that is 4.
        if (numChannels < 0)
            numChannels = audio.getNumChannels() - firstChannel;

        float result = 0.0f;
        for (int c = firstChannel; c < firstChannel + numChannels; ++c)
            result = juce::jmax (result, audio.getMagnitude (c, 0, audio.getNumSamples()));
        return result;
    }

    juce::AudioProcessor::BusesLayout allStereo (const juce::AudioProcessor& plugin)
    {
        // Only output buses are filled in; the layout is returned, not applied, so it takes effect
        // through setLayoutAndPrepare.
        juce::AudioProcessor::BusesLayout layout;
        for (int i = 0; i < plugin.getBusCount (false); ++i)
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
        return layout;
    }

    juce::MemoryBlock vst3HostState (const juce::XmlElement& pluginState)
    {
        // Two layers are packed: the plug-in's XML becomes a binary chunk, whose base64 text then
        // sits inside the host's XML, packed the same way.
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (pluginState, chunk);

        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (hostState, block);
        return block;
    }

    int framesAbove (const juce::AudioBuffer<float>& audio, int channel, float level)
    {
        int count = 0;
        // Both polarities count and the comparison is strict: at level 0.5, the samples 0.5, -0.6
        // and 0.7 give 2.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += std::abs (audio.getSample (channel, i)) > level ? 1 : 0;
        return count;
    }

    void runMessageLoopFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        // The deadline is checked between messages, so a slow callback can overrun it, and 0
        // milliseconds dispatches nothing. The sleep keeps an empty queue from spinning the
        // processor.
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
    }
}
