#include "PadElement.h"

#include "XmlValues.h"

#include "kit/PadSettingFields.h"

#include <cstdio>
#include <vector>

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
    const juce::Identifier indexAttribute ("index");
    const juce::Identifier lowAttribute ("low"), highAttribute ("high"), gainAttribute ("gain"), pitchAttribute ("pitch");

    // A layer's velocity curve as "velocity:level" pairs, space-separated; what does not read as
    // two numbers is left out, and at most 128 points are read.
    const juce::Identifier velocityCurveAttribute ("velocityCurve");
    // A crossfade's two velocities, in the same form.
    const juce::Identifier fadeInAttribute ("fadeIn"), fadeOutAttribute ("fadeOut");

    juce::String curveText (const std::vector<KitLayerDescription::CurvePoint>& curve)
    {
        // Nine significant digits tell every float apart, so a point reads back as it was.
        juce::StringArray points;
        for (const auto& [velocity, level] : curve)
        {
            char text[40];
            std::snprintf (text, sizeof (text), "%.9g:%.9g", (double) velocity, (double) level);
            points.add (text);
        }
        return points.joinIntoString (" ");
    }

    std::vector<KitLayerDescription::CurvePoint> curveOf (const juce::String& text)
    {
        std::vector<KitLayerDescription::CurvePoint> curve;
        for (const auto& point : juce::StringArray::fromTokens (text, " ", ""))
        {
            const auto velocity = point.upToFirstOccurrenceOf (":", false, false);
            const auto level = point.fromFirstOccurrenceOf (":", false, false);
            if (curve.size() < 128 && velocity.containsOnly ("0123456789.e-") && level.containsOnly ("0123456789.e-")
                && velocity.isNotEmpty() && level.isNotEmpty())
                curve.push_back ({ velocity.getFloatValue(), level.getFloatValue() });
        }
        return curve;
    }

    // A sample's playing range and sequence step, written only where they differ from a whole
    // file on every hit, as documents before them had it.
    struct SampleInteger
    {
        const char* name;
        int KitSampleDescription::*field;
        const IntSettingRange& range;
    };

    const SampleInteger sampleIntegers[] {
        { "start", &KitSampleDescription::startFrame, PadSettingRanges::sampleFrame },
        { "end", &KitSampleDescription::endFrame, PadSettingRanges::sampleEnd },
        { "sequenceLength", &KitSampleDescription::sequenceLength, PadSettingRanges::sequenceLength },
        { "sequencePosition", &KitSampleDescription::sequencePosition, PadSettingRanges::sequencePosition },
    };

    // The settings' attribute names, in PadSettingFields order, made once: an identifier made
    // from its text is looked up in the framework's string pool, for every attribute written.
    const std::vector<juce::Identifier>& settingAttributes()
    {
        static const auto names = [] {
            std::vector<juce::Identifier> list;
            PadSettingFields::forEach ([&] (const char* name, auto, const auto&) { list.emplace_back (name); });
            return list;
        }();
        return names;
    }

    // Each kind of setting as an attribute.
    void writeValue (juce::XmlElement& e, const juce::Identifier& name, const juce::String& value) { e.setAttribute (name, value); }
    void writeValue (juce::XmlElement& e, const juce::Identifier& name, int value) { e.setAttribute (name, value); }
    void writeValue (juce::XmlElement& e, const juce::Identifier& name, float value) { XmlValues::setFloat (e, name, value); }
    void writeValue (juce::XmlElement& e, const juce::Identifier& name, bool value) { XmlValues::setBool (e, name, value); }
    void writeValue (juce::XmlElement& e, const juce::Identifier& name, juce::uint32 argb) { XmlValues::setArgb (e, name, argb); }

    juce::String readValue (const juce::XmlElement& e, const char* name, const juce::String& fallback)
    {
        return e.getStringAttribute (name, fallback);
    }

    int readValue (const juce::XmlElement& e, const char* name, int fallback) { return XmlValues::getInt (e, name, fallback); }
    float readValue (const juce::XmlElement& e, const char* name, float fallback) { return XmlValues::getFloat (e, name, fallback); }
    bool readValue (const juce::XmlElement& e, const char* name, bool fallback) { return XmlValues::getBool (e, name, fallback); }

    juce::uint32 readValue (const juce::XmlElement& e, const char* name, juce::uint32 fallback)
    {
        return XmlValues::getArgb (e, name, fallback);
    }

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
            layer.velocityCurve = curveOf (layerElement->getStringAttribute (velocityCurveAttribute));
            for (auto [attribute, fade] : { std::pair { &fadeInAttribute, &layer.fadeIn }, std::pair { &fadeOutAttribute, &layer.fadeOut } })
                if (const auto read = curveOf (layerElement->getStringAttribute (*attribute)); read.size() == 1)
                    *fade = read.front();

            for (const auto* sampleElement : layerElement->getChildWithTagNameIterator (sampleTag))
            {
                bool found = false;
                const auto path = readPath (*sampleElement, pathAttribute, relativePathAttribute, format, found);

                if (path == juce::File())
                    continue;

                if (! found)
                    warnMissing (warnings, index, path);

                KitSampleDescription sample { path, XmlValues::getFloat (*sampleElement, "gain", 0.0f),
                                              XmlValues::getFloat (*sampleElement, "pitch", 0.0f) };
                for (const auto& integer : sampleIntegers)
                    sample.*integer.field = XmlValues::getInt (*sampleElement, integer.name, integer.range.defaultValue);
                layer.samples.push_back (sample);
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
    return { true, kitFile.getParentDirectory(), true };
}

std::unique_ptr<juce::XmlElement> PadElement::write (const KitPadDescription& pad, int index, const Format& format)
{
    auto element = std::make_unique<juce::XmlElement> (padTag);
    auto& e = *element;

    e.setAttribute (indexAttribute, index);
    size_t setting = 0;
    PadSettingFields::forEach ([&] (const char*, auto field, const auto&) { writeValue (e, settingAttributes()[setting++], pad.*field); });

    const auto& source = pad.sample;

    // Every sample reference is written, found or not: a file or folder that is away today (a
    // drive not mounted, a folder moved) is the pad's sample again once it is back, and a pad
    // saved without it would come back empty with no mark.
    if (source.layers.empty() && source.path != juce::File())
        writePath (e, samplePathAttribute, sampleRelativePathAttribute, source.path, format);

    // Values that are what a missing attribute reads as are left out: a kit of thousands of
    // layers stays well within what the reader takes.
    for (const auto& layer : source.layers)
    {
        auto* layerElement = e.createNewChildElement (layerTag);
        if (layer.velocityLow != 0.0f)
            XmlValues::setFloat (*layerElement, lowAttribute, layer.velocityLow);
        if (layer.velocityHigh != 1.0f)
            XmlValues::setFloat (*layerElement, highAttribute, layer.velocityHigh);
        if (! layer.velocityCurve.empty())
            layerElement->setAttribute (velocityCurveAttribute, curveText (layer.velocityCurve));
        if (layer.fadeIn != KitLayerDescription().fadeIn)
            layerElement->setAttribute (fadeInAttribute, curveText ({ layer.fadeIn }));
        if (layer.fadeOut != KitLayerDescription().fadeOut)
            layerElement->setAttribute (fadeOutAttribute, curveText ({ layer.fadeOut }));

        for (const auto& sample : layer.samples)
        {
            auto* sampleElement = layerElement->createNewChildElement (sampleTag);
            writePath (*sampleElement, pathAttribute, relativePathAttribute, sample.path, format);
            if (sample.gainDb != 0.0f)
                XmlValues::setFloat (*sampleElement, gainAttribute, sample.gainDb);
            if (sample.pitchSemitones != 0.0f)
                XmlValues::setFloat (*sampleElement, pitchAttribute, sample.pitchSemitones);
            for (const auto& integer : sampleIntegers)
                if (sample.*integer.field != integer.range.defaultValue)
                    sampleElement->setAttribute (integer.name, sample.*integer.field);
        }
    }

    return element;
}

void PadElement::read (const juce::XmlElement& e, int index, KitPadDescription& pad, const Format& format,
                       juce::StringArray& warnings)
{
    // A missing attribute means "as a new pad in this place has it" (its note follows its place),
    // so documents written before an attribute existed load as they did. The exceptions: kit
    // files keep the pad's identity, and the output bus, which older documents did not store,
    // stays where it is.
    KitPadDescription missing;
    missing.midiNote += index;

    if (format.missingIdentityKeepsCurrent)
    {
        missing.name = pad.name;
        missing.midiNote = pad.midiNote;
        missing.colour = pad.colour;
    }

    missing.outputBus = pad.outputBus;

    PadSettingFields::forEach ([&] (const char* name, auto field, const auto&) { pad.*field = readValue (e, name, missing.*field); });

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

    std::vector<bool> seen ((size_t) kit.numPads, false);

    for (const auto* element : parent.getChildWithTagNameIterator (padTag))
    {
        const int index = XmlValues::getInt (*element, "index", -1);

        if (index < 0 || index >= kit.numPads)
            continue;

        if (seen[(size_t) index] && format.firstOfARepeatedPadWins)
        {
            warnings.add ("Pad " + juce::String (index + 1) + " (index " + juce::String (index)
                          + ") is described twice; the first description is used");
            continue;
        }

        seen[(size_t) index] = true;
        read (*element, index, kit.pads[(size_t) index], format, warnings);
    }
}
