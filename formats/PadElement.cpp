#include "PadElement.h"

#include "XmlValues.h"

namespace
{
    const juce::Identifier padTag ("Pad");
    const juce::Identifier layerTag ("Layer");
    const juce::Identifier sampleTag ("Sample");
    const juce::Identifier samplePathAttribute ("samplePath");
    const juce::Identifier sampleRelativePathAttribute ("sampleRelativePath");
    const juce::Identifier pathAttribute ("path");
    const juce::Identifier relativePathAttribute ("relativePath");
    const juce::Identifier numPadsAttribute ("numPads");

    struct ToneField
    {
        const char* name;
        float KitPadDescription::*floatField;
        bool KitPadDescription::*boolField;
    };

    // Filter and effect settings, in their written order; exactly one of the two members is set.
    constexpr ToneField toneFields[] = {
        { "filterCutoff", &KitPadDescription::filterCutoff, nullptr },
        { "filterResonance", &KitPadDescription::filterResonance, nullptr },
        { "compressorEnabled", nullptr, &KitPadDescription::compressorEnabled },
        { "compressorThreshold", &KitPadDescription::compressorThreshold, nullptr },
        { "compressorRatio", &KitPadDescription::compressorRatio, nullptr },
        { "eqEnabled", nullptr, &KitPadDescription::eqEnabled },
        { "eqLowGain", &KitPadDescription::eqLowGain, nullptr },
        { "eqMidGain", &KitPadDescription::eqMidGain, nullptr },
        { "eqHighGain", &KitPadDescription::eqHighGain, nullptr },
        { "distortionEnabled", nullptr, &KitPadDescription::distortionEnabled },
        { "distortionDrive", &KitPadDescription::distortionDrive, nullptr },
        { "distortionMix", &KitPadDescription::distortionMix, nullptr },
        { "reverbEnabled", nullptr, &KitPadDescription::reverbEnabled },
        { "reverbSize", &KitPadDescription::reverbSize, nullptr },
        { "reverbDecay", &KitPadDescription::reverbDecay, nullptr },
    };

    // A stored path and, in kit files, its form relative to the kit's folder.
    void writePath (juce::XmlElement& e, const juce::Identifier& absoluteName, const juce::Identifier& relativeName,
                    const juce::File& path, const PadElement::Format& format)
    {
        e.setAttribute (absoluteName, path.getFullPathName());

        if (format.relativePathBase != juce::File())
            e.setAttribute (relativeName, path.getRelativePathFrom (format.relativePathBase));
    }

    // The file an element's path attributes name: the absolute path if it exists; in a kit file
    // else the relative form, then a relative absolute attribute (a hand-written kit's natural
    // form), both against the kit's folder. A path that leads nowhere is still returned (as the
    // absolute form if there is one), so the pad keeps naming it; `found` says whether it exists.
    // The state never resolves a relative path: it would depend on the working directory.
    juce::File readPath (const juce::XmlElement& e, const juce::Identifier& absoluteName,
                         const juce::Identifier& relativeName, const PadElement::Format& format, bool& found)
    {
        const auto text = e.getStringAttribute (absoluteName);
        const bool isAbsolute = text.isNotEmpty() && juce::File::isAbsolutePath (text);
        const auto& base = format.relativePathBase;
        juce::Array<juce::File> candidates;

        if (isAbsolute)
            candidates.add (juce::File (text));

        if (base != juce::File())
        {
            const auto relative = e.getStringAttribute (relativeName);
            if (relative.isNotEmpty())
                candidates.add (base.getChildFile (relative));
            if (text.isNotEmpty() && ! isAbsolute)
                candidates.add (base.getChildFile (text));
        }

        for (const auto& candidate : candidates)
        {
            if (candidate.exists())
            {
                found = true;
                return candidate;
            }
        }

        found = false;
        return candidates.isEmpty() ? juce::File() : candidates.getFirst();
    }

    void warnMissing (juce::StringArray& warnings, int index, const juce::File& path)
    {
        warnings.add ("Pad " + juce::String (index + 1) + ": sample not found: " + path.getFullPathName());
    }

    // The explicit layers of the element; empty when it has none that names a sample.
    std::vector<KitLayerDescription> readLayers (const juce::XmlElement& e, int index, const PadElement::Format& format,
                                                 juce::StringArray& warnings)
    {
        std::vector<KitLayerDescription> layers;

        for (const auto* layerElement : e.getChildWithTagNameIterator (layerTag))
        {
            KitLayerDescription layer;
            layer.velocityLow = XmlValues::getFloat (*layerElement, "low", 0.0f);
            layer.velocityHigh = XmlValues::getFloat (*layerElement, "high", 1.0f);

            for (const auto* sampleElement : layerElement->getChildWithTagNameIterator (sampleTag))
            {
                bool found = false;
                const auto path = readPath (*sampleElement, pathAttribute, relativePathAttribute, format, found);

                if (path == juce::File())
                    continue;

                if (! found)
                    warnMissing (warnings, index, path);

                layer.samples.push_back ({ path, XmlValues::getFloat (*sampleElement, "gain", 0.0f),
                                           XmlValues::getFloat (*sampleElement, "pitch", 0.0f) });
            }

            if (! layer.samples.empty())
                layers.push_back (std::move (layer));
        }

        return layers;
    }
}

PadElement::Format PadElement::forState()
{
    return {};
}

PadElement::Format PadElement::forKit (const juce::File& kitFile)
{
    return { true, kitFile.getParentDirectory() };
}

std::unique_ptr<juce::XmlElement> PadElement::write (const KitPadDescription& pad, int index, const Format& format)
{
    auto element = std::make_unique<juce::XmlElement> (padTag);
    auto& e = *element;

    e.setAttribute ("index", index);
    e.setAttribute ("name", pad.name);
    e.setAttribute ("midiNote", pad.midiNote);
    XmlValues::setFloat (e, "volume", pad.volume);
    XmlValues::setFloat (e, "pan", pad.pan);
    XmlValues::setFloat (e, "pitch", pad.pitch);
    XmlValues::setBool (e, "oneShot", pad.oneShot);
    e.setAttribute ("chokeGroup", pad.chokeGroup);
    XmlValues::setFloat (e, "attack", pad.attack);
    XmlValues::setFloat (e, "decay", pad.decay);
    XmlValues::setFloat (e, "sustain", pad.sustain);
    XmlValues::setFloat (e, "release", pad.release);
    XmlValues::setArgb (e, "colour", pad.colour);

    const auto& source = pad.sample;

    // A single file or folder is remembered while it still leads somewhere, or while it is the
    // sample the pad could not load (so the kit plays again once the file is back).
    if (source.layers.empty() && source.path != juce::File() && (source.missing || source.path.exists()))
        writePath (e, samplePathAttribute, sampleRelativePathAttribute, source.path, format);

    for (const auto& tone : toneFields)
    {
        if (tone.floatField != nullptr)
            XmlValues::setFloat (e, tone.name, pad.*tone.floatField);
        else
            XmlValues::setBool (e, tone.name, pad.*tone.boolField);
    }

    e.setAttribute ("outputBus", pad.outputBus);
    e.setAttribute ("voices", pad.voices);
    XmlValues::setFloat (e, "velocityTracking", pad.velocityTracking);

    // Explicit layers are the kit's own content: every sample is written, found or not.
    for (const auto& layer : source.layers)
    {
        auto* layerElement = e.createNewChildElement (layerTag);
        XmlValues::setFloat (*layerElement, "low", layer.velocityLow);
        XmlValues::setFloat (*layerElement, "high", layer.velocityHigh);

        for (const auto& sample : layer.samples)
        {
            auto* sampleElement = layerElement->createNewChildElement (sampleTag);
            writePath (*sampleElement, pathAttribute, relativePathAttribute, sample.path, format);
            XmlValues::setFloat (*sampleElement, "gain", sample.gainDb);
            XmlValues::setFloat (*sampleElement, "pitch", sample.pitchSemitones);
        }
    }

    return element;
}

void PadElement::read (const juce::XmlElement& e, int index, KitPadDescription& pad, const Format& format,
                       juce::StringArray& warnings)
{
    // A missing attribute means "as a new pad has it", so documents written before an attribute
    // existed load as they did. The exceptions: kit files keep the pad's identity, and the output
    // bus, which older documents did not store, stays where it is.
    const KitPadDescription fresh;
    const bool keep = format.missingIdentityKeepsCurrent;

    pad.name = e.getStringAttribute ("name", keep ? pad.name : fresh.name);
    pad.colour = XmlValues::getArgb (e, "colour", keep ? pad.colour : fresh.colour);
    pad.midiNote = XmlValues::getInt (e, "midiNote", keep ? pad.midiNote : index + 36);
    pad.volume = XmlValues::getFloat (e, "volume", fresh.volume);
    pad.pan = XmlValues::getFloat (e, "pan", fresh.pan);
    pad.pitch = XmlValues::getFloat (e, "pitch", fresh.pitch);
    pad.oneShot = XmlValues::getBool (e, "oneShot", fresh.oneShot);
    pad.chokeGroup = XmlValues::getInt (e, "chokeGroup", fresh.chokeGroup);
    pad.attack = XmlValues::getFloat (e, "attack", fresh.attack);
    pad.decay = XmlValues::getFloat (e, "decay", fresh.decay);
    pad.sustain = XmlValues::getFloat (e, "sustain", fresh.sustain);
    pad.release = XmlValues::getFloat (e, "release", fresh.release);
    pad.outputBus = XmlValues::getInt (e, "outputBus", pad.outputBus);
    pad.voices = XmlValues::getInt (e, "voices", fresh.voices);
    pad.velocityTracking = XmlValues::getFloat (e, "velocityTracking", fresh.velocityTracking);

    for (const auto& tone : toneFields)
    {
        if (tone.floatField != nullptr)
            pad.*tone.floatField = XmlValues::getFloat (e, tone.name, fresh.*tone.floatField);
        else
            pad.*tone.boolField = XmlValues::getBool (e, tone.name, fresh.*tone.boolField);
    }

    auto layers = readLayers (e, index, format, warnings);

    if (! layers.empty())
    {
        pad.sample = {};
        pad.sample.layers = std::move (layers);
    }
    else
    {
        bool found = false;
        const auto path = readPath (e, samplePathAttribute, sampleRelativePathAttribute, format, found);

        if (path != juce::File())
        {
            if (! found)
                warnMissing (warnings, index, path);

            pad.sample = {};
            pad.sample.path = path;
        }
    }

    pad.holdToRanges();
}

void PadElement::writePads (const KitDescription& kit, juce::XmlElement& parent, const Format& format)
{
    parent.setAttribute (numPadsAttribute, kit.numPads);
    const int count = juce::jmin (kit.numPads, (int) kit.pads.size());

    for (int i = 0; i < count; ++i)
        parent.addChildElement (write (kit.pads[(size_t) i], i, format).release());
}

void PadElement::readPads (const juce::XmlElement& parent, KitDescription& kit, const Format& format,
                           juce::StringArray& warnings)
{
    // Held to its range before the pads are made, so a damaged count cannot make millions.
    kit.numPads = PadSettingRanges::numPads.clamp (XmlValues::getInt (parent, numPadsAttribute, PadSettingRanges::numPads.defaultValue));

    if (kit.pads.size() < (size_t) kit.numPads)
        kit.pads.resize ((size_t) kit.numPads);

    for (const auto* element : parent.getChildWithTagNameIterator (padTag))
    {
        const int index = XmlValues::getInt (*element, "index", -1);

        if (index < 0 || index >= kit.numPads)
            continue;

        read (*element, index, kit.pads[(size_t) index], format, warnings);
    }
}
