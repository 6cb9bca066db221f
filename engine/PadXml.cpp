/*
 * Turns the active pads into elements and back. writePads calls write for each pad; readPads
 * matches elements to pads by index, applies readSettings, then resolves the sample with
 * findSample and has the processor load it. The Format passes through these steps and decides what
 * a missing name, note or colour means and whether relative paths are used. Writing and reading
 * walk the same toneFields table, so their attribute names for those settings cannot drift apart.
 */
#include "PadXml.h"

#include "KovaltoProcessor.h"
#include "XmlValues.h"

namespace
{
    const juce::Identifier padTag ("Pad");
    const juce::Identifier samplePathAttribute ("samplePath");
    const juce::Identifier sampleRelativePathAttribute ("sampleRelativePath");

    // A missing attribute means "as a new pad has it", so documents written before an attribute
    // existed load as they did.
    const DrumPad& freshPad()
    {
        // Built on first use and kept, so the fallback values come from DrumPad itself and need no
        // second list here.
        static const DrumPad pad;
        return pad;
    }

    // Opaque ARGB, used when the element has no colour and the format does not keep the pad's
    // current one.
    constexpr juce::uint32 defaultColour = 0xff00ff88;

    // Pointers to members name a setting without naming a pad, so one row serves the pad being
    // read or written as well as the fresh pad.
    struct ToneField
    {
        // Also the attribute name in stored documents: after a rename, older documents would load
        // the fresh pad's value instead.
        const char* name;
        std::atomic<float> DrumPad::*floatField;
        std::atomic<bool> DrumPad::*boolField;
    };

    // Filter and effect settings, in their written order; exactly one of the two members is set.
    constexpr ToneField toneFields[] = {
        { "filterCutoff", &DrumPad::filterCutoff, nullptr },
        { "filterResonance", &DrumPad::filterResonance, nullptr },
        { "compressorEnabled", nullptr, &DrumPad::compressorEnabled },
        { "compressorThreshold", &DrumPad::compressorThreshold, nullptr },
        { "compressorRatio", &DrumPad::compressorRatio, nullptr },
        { "eqEnabled", nullptr, &DrumPad::eqEnabled },
        { "eqLowGain", &DrumPad::eqLowGain, nullptr },
        { "eqMidGain", &DrumPad::eqMidGain, nullptr },
        { "eqHighGain", &DrumPad::eqHighGain, nullptr },
        { "distortionEnabled", nullptr, &DrumPad::distortionEnabled },
        { "distortionDrive", &DrumPad::distortionDrive, nullptr },
        { "distortionMix", &DrumPad::distortionMix, nullptr },
        { "reverbEnabled", nullptr, &DrumPad::reverbEnabled },
        { "reverbSize", &DrumPad::reverbSize, nullptr },
        { "reverbDecay", &DrumPad::reverbDecay, nullptr },
    };

    // A stored path is only ever absolute; a relative one would silently resolve against
    // whatever the working directory happens to be.
    juce::File existingPath (const juce::String& text)
    {
        // Empty, relative and vanished paths all end as a default File, so callers need a single
        // comparison.
        if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
            return {};

        const juce::File path (text);
        return path.exists() ? path : juce::File();
    }
}

PadXml::Format PadXml::forState()
{
    return {};
}

PadXml::Format PadXml::forKit (const juce::File& kitFile)
{
    return { true, kitFile.getParentDirectory() };
}

std::unique_ptr<juce::XmlElement> PadXml::write (const DrumPad& pad, int index, const Format& format)
{
    auto element = std::make_unique<juce::XmlElement> (padTag);
    auto& e = *element;

    const auto label = pad.getLabel();
    e.setAttribute ("index", index);
    e.setAttribute ("name", label.name);
    e.setAttribute ("midiNote", pad.midiNote.load());
    XmlValues::setFloat (e, "volume", pad.volume.load());
    XmlValues::setFloat (e, "pan", pad.pan.load());
    XmlValues::setFloat (e, "pitch", pad.pitch.load());
    XmlValues::setBool (e, "oneShot", pad.oneShot.load());
    e.setAttribute ("chokeGroup", pad.chokeGroup.load());
    XmlValues::setFloat (e, "attack", pad.attack.load());
    XmlValues::setFloat (e, "decay", pad.decay.load());
    XmlValues::setFloat (e, "sustain", pad.sustain.load());
    XmlValues::setFloat (e, "release", pad.release.load());
    XmlValues::setArgb (e, "colour", label.colour.getARGB());

    // Only a path that still leads somewhere: a deleted sample is not worth remembering.
    const auto samplePath = pad.getSamplePath();
    if (samplePath != juce::File() && samplePath.exists())
    {
        e.setAttribute (samplePathAttribute, samplePath.getFullPathName());

        // For a kit in /kits/a, the sample /kits/a/wav/kick.wav is also stored as wav/kick.wav.
        if (format.relativePathBase != juce::File())
            e.setAttribute (sampleRelativePathAttribute, samplePath.getRelativePathFrom (format.relativePathBase));
    }

    for (const auto& tone : toneFields)
    {
        // Testing one pointer is enough because each row sets exactly one; a row with neither
        // would dereference a null member pointer.
        if (tone.floatField != nullptr)
            XmlValues::setFloat (e, tone.name, (pad.*tone.floatField).load());
        else
            XmlValues::setBool (e, tone.name, (pad.*tone.boolField).load());
    }

    return element;
}

void PadXml::readSettings (DrumPad& pad, int index, const juce::XmlElement& e, const Format& format)
{
    const auto& fresh = freshPad();
    const bool keep = format.missingIdentityKeepsCurrent;

    // Taken before setLabel, which replaces name and colour together: when a kit element has just
    // one of them, the other is carried over from here.
    const auto current = pad.getLabel();
    pad.setLabel (e.getStringAttribute ("name", keep ? current.name : juce::String ("Pad")),
                  juce::Colour (XmlValues::getArgb (e, "colour", keep ? current.colour.getARGB() : defaultColour)));
    // Without the attribute, the state gives pad 0 note 36, pad 1 note 37 and so on.
    pad.midiNote = XmlValues::getInt (e, "midiNote", keep ? pad.midiNote.load() : index + 36);
    // From here on both formats fall back to the fresh pad, so even a kit element without a volume
    // sets the default rather than keeping the current one.
    pad.volume = XmlValues::getFloat (e, "volume", fresh.volume.load());
    pad.pan = XmlValues::getFloat (e, "pan", fresh.pan.load());
    pad.pitch = XmlValues::getFloat (e, "pitch", fresh.pitch.load());
    pad.oneShot = XmlValues::getBool (e, "oneShot", fresh.oneShot.load());
    pad.chokeGroup = XmlValues::getInt (e, "chokeGroup", fresh.chokeGroup.load());
    pad.attack = XmlValues::getFloat (e, "attack", fresh.attack.load());
    pad.decay = XmlValues::getFloat (e, "decay", fresh.decay.load());
    pad.sustain = XmlValues::getFloat (e, "sustain", fresh.sustain.load());
    pad.release = XmlValues::getFloat (e, "release", fresh.release.load());

    for (const auto& tone : toneFields)
    {
        if (tone.floatField != nullptr)
            (pad.*tone.floatField) = XmlValues::getFloat (e, tone.name, (fresh.*tone.floatField).load());
        else
            (pad.*tone.boolField) = XmlValues::getBool (e, tone.name, (fresh.*tone.boolField).load());
    }
}

juce::File PadXml::findSample (const juce::XmlElement& element, const Format& format)
{
    // The absolute path is tried first, so a sample still at its old place wins over a copy beside
    // the kit.
    const auto absolute = existingPath (element.getStringAttribute (samplePathAttribute));

    // The state has no base folder, so its search ends here, found or not.
    if (absolute != juce::File() || format.relativePathBase == juce::File())
        return absolute;

    const auto relative = element.getStringAttribute (sampleRelativePathAttribute);

    // Empty text would resolve to the kit's own folder, which exists and would then pass for the
    // sample.
    if (relative.isEmpty())
        return {};

    return existingPath (format.relativePathBase.getChildFile (relative).getFullPathName());
}

void PadXml::writePads (const KovaltoProcessor& processor, juce::XmlElement& parent, const Format& format)
{
    // The parent element takes ownership of the raw pointer, hence the release.
    for (int i = 0; i < processor.getNumPads(); ++i)
        parent.addChildElement (write (processor.pads[(size_t) i], i, format).release());
}

void PadXml::readPads (KovaltoProcessor& processor, const juce::XmlElement& parent, const Format& format)
{
    for (const auto* element : parent.getChildWithTagNameIterator (padTag))
    {
        // The -1 makes an element without an index fail the range check below and be skipped.
        const int index = XmlValues::getInt (*element, "index", -1);

        // Elements beyond the active count are dropped, which is why PluginState::read sets the
        // number of pads before calling this.
        if (index < 0 || index >= processor.getNumPads())
            continue;

        readSettings (processor.pads[(size_t) index], index, *element, format);

        const auto sample = findSample (*element, format);

        // When nothing is found no load is requested, but the settings above have already been
        // applied.
        if (sample != juce::File())
            processor.loadSampleIntoPad (index, sample);

        auto& pad = processor.pads[(size_t) index];
        const bool named = element->hasAttribute (samplePathAttribute) || element->hasAttribute (sampleRelativePathAttribute);
        // Missing means the element named a sample that was not found, or that the pad's path
        // after the load call is not the requested one. This relies on the path being set by the
        // time that call returns. An element that names no sample clears the flag.
        pad.sampleMissing = named && (sample == juce::File() || pad.getSamplePath() != sample);
    }
}
