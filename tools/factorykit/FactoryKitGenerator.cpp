/*
 * Renders the factory kit's samples and its kit file into a folder. Everything is first built in a
 * neighbouring ".partial" folder, which takes the target's place only once it is complete, so a
 * failure while rendering leaves an existing kit untouched. Each sample passes from the
 * synthesizer through the finisher to a WAV file, and the kit file is saved by the processor and
 * then edited as XML. Failures come back as a juce::Result, and the first one ends the run.
 */
#include "FactoryKitGenerator.h"

#include "FactoryKit.h"
#include "SampleFinisher.h"
#include "engine/KovaltoProcessor.h"

namespace
{
    juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
    {
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        if (stream == nullptr)
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        juce::WavAudioFormat wav;
        // The writer takes over the stream only when it is created successfully. Until then the
        // unique_ptr keeps it, so the failure path below still closes the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), FactoryKit::sampleRate, (unsigned int) buffer.getNumChannels(), FactoryKit::bitsPerSample, {}, 0));
        if (writer == nullptr)
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        return juce::Result::ok();
    }

    // Finds the element for a pad by its index attribute, not by its position, and adds one if
    // there is none, so the caller always gets an element to write to. An element without an index
    // reads as -1 and matches no pad.
    juce::XmlElement* padElement (juce::XmlElement& root, int index)
    {
        for (auto* pad : root.getChildWithTagNameIterator ("Pad"))
            if (pad->getIntAttribute ("index", -1) == index)
                return pad;

        auto* pad = root.createNewChildElement ("Pad");
        pad->setAttribute ("index", index);
        return pad;
    }
}

juce::Result FactoryKitGenerator::generate (const juce::File& targetFolder)
{
    const auto partial = targetFolder.getSiblingFile (targetFolder.getFileName() + ".partial");
    // Leftovers of an interrupted run would otherwise end up in the new kit.
    partial.deleteRecursively();

    if (! partial.createDirectory())
        return juce::Result::fail ("cannot create " + partial.getFullPathName());

    auto result = writeSamples (partial);
    if (result.wasOk())
        result = writeKitFile (partial);

    if (result.failed())
    {
        partial.deleteRecursively();
        return result;
    }

    // The old kit is removed only now that the new one is complete. If this step or the move
    // fails, the partial folder stays on disk with the finished kit in it, until the next run
    // clears it.
    if (targetFolder.exists() && ! targetFolder.deleteRecursively())
        return juce::Result::fail ("cannot replace " + targetFolder.getFullPathName());

    if (! partial.moveFileTo (targetFolder))
        return juce::Result::fail ("cannot move the kit to " + targetFolder.getFullPathName());

    return juce::Result::ok();
}

juce::Result FactoryKitGenerator::writeSamples (const juce::File& folder)
{
    const auto& pads = FactoryKit::pads();
    const auto& levels = FactoryKit::levels();

    // Twelve pads with three levels and three variations each make 108 files.
    for (int p = 0; p < (int) pads.size(); ++p)
    {
        const auto& pad = pads[(size_t) p];
        const auto padFolder = folder.getChildFile (pad.folder);

        if (! padFolder.createDirectory())
            return juce::Result::fail ("cannot create " + padFolder.getFullPathName());

        for (int l = 0; l < (int) levels.size(); ++l)
        {
            for (int v = 1; v <= FactoryKit::variationsPerLevel; ++v)
            {
                const auto& level = levels[(size_t) l];
                // The seed depends on pad, level and variation, so variations with the same
                // hardness still differ from one another.
                auto raw = DrumSynthesizer::synthesize (pad.instrument, level.hardness, FactoryKit::seedFor (p, l, v));
                const auto buffer = SampleFinisher::finish (std::move (raw), FactoryKit::sampleRate);
                const auto result = writeWav (padFolder.getChildFile (FactoryKit::sampleFileName (pad, level, v)), buffer);

                if (result.failed())
                    return result;
            }
        }
    }

    return juce::Result::ok();
}

juce::Result FactoryKitGenerator::writeKitFile (const juce::File& folder)
{
    // The processor's own kit writer gives every pad setting of the default kit; the kit then only
    // adds where each pad's samples live (relative to the kit file, so the kit can be moved) and
    // its mix settings.
    const auto kitFile = folder.getChildFile (FactoryKit::kitFileName());
    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads); // the kit it writes is the factory kit

    if (! processor.saveKit (kitFile))
        return juce::Result::fail ("cannot write " + kitFile.getFullPathName());

    // saveKit delivers its result as a file, so the XML is read back from there to be extended.
    auto root = juce::parseXML (kitFile);
    if (root == nullptr)
        return juce::Result::fail ("cannot read back " + kitFile.getFullPathName());

    const auto& pads = FactoryKit::pads();
    for (int p = 0; p < (int) pads.size(); ++p)
    {
        auto* element = padElement (*root, p);
        element->setAttribute ("volume", (double) pads[(size_t) p].volume);
        element->setAttribute ("chokeGroup", pads[(size_t) p].chokeGroup);
        // This names the pad's folder and not a single file, and must match the folder created in
        // writeSamples.
        element->setAttribute ("sampleRelativePath", pads[(size_t) p].folder);
    }

    if (! root->writeTo (kitFile))
        return juce::Result::fail ("cannot write " + kitFile.getFullPathName());

    return juce::Result::ok();
}
