/*
 * Turns a Hydrogen drumkit.xml into a kit of pads, or into a short summary of it. Both ways in
 * settle the path with drumkitFileFor, parse through SafeXmlParser and check the root's local
 * name; the file overload of read then hands the parsed root to the in-memory overload, which does
 * the conversion. That one gathers what concerns the whole kit first (component volumes, whether
 * its notes are its own), then builds the pads in document order, sharing one table of taken
 * notes. Values that are missing or hold no number fall back to defaults instead of failing the
 * read.
 */
#include "HydrogenKitReader.h"

#include "GeneralMidiDrums.h"
#include "SafeXmlParser.h"

#include "fileaccess/RegularFile.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace
{
    // The detune either way a randomPitchFactor of 1 gives (0.27..0.42 measured +-10..20 cents).
    constexpr double centsPerRandomPitchFactor = 50.0;

    // Kits come with and without Hydrogen's namespace, sometimes as a prefix ("h2:name").
    juce::String localName (const juce::XmlElement& element)
    {
        // Without a colon JUCE returns the whole string, so "h2:name" and "name" both give "name".
        return element.getTagName().fromLastOccurrenceOf (":", false, false);
    }

    // Looks at direct children only, so a kit's own "name" is not confused with an instrument's.
    // The first match wins; null when there is none.
    const juce::XmlElement* child (const juce::XmlElement& parent, const char* name)
    {
        for (const auto* element : parent.getChildIterator())
            if (localName (*element) == name)
                return element;

        return nullptr;
    }

    // The pointers belong to the parent's document and last only as long as it does. Document
    // order is kept, and it decides the order of pads and layers.
    juce::Array<const juce::XmlElement*> children (const juce::XmlElement& parent, const char* name)
    {
        juce::Array<const juce::XmlElement*> found;
        for (const auto* element : parent.getChildIterator())
            if (localName (*element) == name)
                found.add (element);
        return found;
    }

    // A missing element and a blank one both give an empty string, which is why has() counts a
    // blank element as absent.
    juce::String text (const juce::XmlElement& parent, const char* name)
    {
        const auto* element = child (parent, name);
        return element != nullptr ? element->getAllSubText().trim() : juce::String();
    }

    bool has (const juce::XmlElement& parent, const char* name)
    {
        return text (parent, name).isNotEmpty();
    }

    double number (const juce::XmlElement& parent, const char* name, double fallback)
    {
        const auto value = text (parent, name);
        // getDoubleValue reads text without a number as 0, which would turn a garbled volume into
        // silence; such text takes the fallback instead.
        if (value.isEmpty() || ! value.containsAnyOf ("0123456789"))
            return fallback;

        // The bound keeps the callers' casts to int defined: 1e9 fits in an int, while 1e12 gives
        // the fallback.
        const double parsed = value.getDoubleValue();
        return std::isfinite (parsed) && std::abs (parsed) < 1.0e9 ? parsed : fallback;
    }

    bool flag (const juce::XmlElement& parent, const char* name)
    {
        return text (parent, name).equalsIgnoreCase ("true");
    }

    // Newer kits give `pan` from -1 to 1; older ones each side's gain, the louder side at full
    // level. (R - L) / max (L, R) turns the pair back into the position it was set from.
    float panOf (const juce::XmlElement& instrument)
    {
        if (has (instrument, "pan"))
            return (float) juce::jlimit (-1.0, 1.0, number (instrument, "pan", 0.0));

        // With pan_L 1 and pan_R 0.5 this gives (0.5 - 1) / 1 = -0.5, half way left. Both missing
        // gives the centre, as does a pair of zeros, which must not reach the division.
        const double left = juce::jlimit (0.0, 1.0, number (instrument, "pan_L", 1.0));
        const double right = juce::jlimit (0.0, 1.0, number (instrument, "pan_R", 1.0));
        const double louder = juce::jmax (left, right);
        return louder > 0.0 ? (float) ((right - left) / louder) : 0.0f;
    }

    // One sample with its velocity range in 0..1. The gain is linear and already includes the
    // component's share.
    struct HydrogenLayer
    {
        juce::String filename;
        // These defaults stand as they are for a kit with a bare filename: full velocity range,
        // unchanged gain and pitch.
        double low = 0.0, high = 1.0, gain = 1.0, pitch = 0.0;
    };

    HydrogenLayer layerOf (const juce::XmlElement& layer, double componentGain)
    {
        HydrogenLayer result;
        result.filename = text (layer, "filename");
        result.low = juce::jlimit (0.0, 1.0, number (layer, "min", 0.0));
        result.high = juce::jlimit (0.0, 1.0, number (layer, "max", 1.0));
        // A reversed range is read as the one meant: min 0.8 with max 0.2 becomes 0.2..0.8, so low
        // never exceeds high.
        if (result.low > result.high)
            std::swap (result.low, result.high);
        result.gain = number (layer, "gain", 1.0) * componentGain;
        result.pitch = number (layer, "pitch", 0.0);
        return result;
    }

    // The layers come from one component only, but the count covers every component that has any,
    // so that read can warn about those left out.
    struct InstrumentSamples
    {
        std::vector<HydrogenLayer> layers;
        int componentsWithLayers = 0;
    };

    // Three layouts: layers in components (Hydrogen 0.9.7 on), layers directly in the instrument,
    // and the oldest kits' single `filename`.
    InstrumentSamples samplesOf (const juce::XmlElement& instrument, const std::map<int, double>& componentVolumes)
    {
        InstrumentSamples samples;

        for (const auto* component : children (instrument, "instrumentComponent"))
        {
            const auto layers = children (*component, "layer");
            // An empty component is not counted, so it cannot take the place of a later one that
            // has layers.
            if (layers.isEmpty())
                continue;

            // Past the first, components are still counted but their layers are not taken.
            if (++samples.componentsWithLayers > 1)
                continue;

            const int id = (int) number (*component, "component_id", 0.0);
            // An id that componentList does not mention plays at volume 1. A gain of 0.8 with a
            // volume of 0.5 hands each layer a factor of 0.4.
            const auto volume = componentVolumes.find (id);
            const double gain = number (*component, "gain", 1.0) * (volume != componentVolumes.end() ? volume->second : 1.0);

            for (const auto* layer : layers)
                samples.layers.push_back (layerOf (*layer, gain));
        }

        if (samples.componentsWithLayers == 0)
            for (const auto* layer : children (instrument, "layer"))
                samples.layers.push_back (layerOf (*layer, 1.0));

        if (samples.layers.empty() && has (instrument, "filename"))
            samples.layers.push_back ({ text (instrument, "filename") });

        return samples;
    }

    // Hydrogen's own selection picks by velocity; kits set to round robin or random give their
    // alternatives one velocity range each, which become one layer played in turn.
    KitSampleSource sourceOf (const std::vector<HydrogenLayer>& layers, const juce::File& folder, bool alternate)
    {
        KitSampleSource source;

        for (const auto& layer : layers)
        {
            // Hydrogen fills unused instruments with a silent placeholder of this name.
            const auto path = KitReaderSupport::resolve (folder, layer.filename);
            // An instrument whose layers are all skipped ends with a source without layers; its
            // pad is still made.
            if (path == juce::File() || path.getFileName().equalsIgnoreCase ("emptySample.flac"))
                continue;

            const KitSampleDescription sample { path, KitReaderSupport::gainToDb (layer.gain), (float) layer.pitch };
            // Exact comparison works here because both sides are the same doubles narrowed to
            // float in the same way.
            auto same = [&] (const KitLayerDescription& l) {
                return l.velocityLow == (float) layer.low && l.velocityHigh == (float) layer.high;
            };
            auto existing = std::find_if (source.layers.begin(), source.layers.end(), same);

            // Three layers of 0..1 become one layer with three samples when alternating, and three
            // overlapping layers of one sample each otherwise.
            if (alternate && existing != source.layers.end())
                existing->samples.push_back (sample);
            else
                source.layers.push_back ({ (float) layer.low, (float) layer.high, { sample } });
        }

        return source;
    }

    // Hydrogen writes note 60 for every instrument until the user sets one: a kit whose
    // instruments all share one note has none of its own.
    bool kitSetsItsNotes (const juce::Array<const juce::XmlElement*>& instruments)
    {
        // Notes 60, 60, 60 leave one entry and count as unset; 36 and 38 leave two. A kit of one
        // instrument therefore never counts as setting its notes.
        std::set<int> notes;
        for (const auto* instrument : instruments)
            if (has (*instrument, "midiOutNote"))
                notes.insert ((int) number (*instrument, "midiOutNote", -1.0));

        return notes.size() > 1;
    }
}

juce::File HydrogenKitReader::drumkitFileFor (const juce::File& fileOrFolder)
{
    // A folder named drumkit.xml is not a kit folder, and is refused as the file it is named as.
    const bool kitFolder = RegularFile::isFolder (fileOrFolder) && ! fileOrFolder.getFileName().equalsIgnoreCase ("drumkit.xml");
    return kitFolder ? fileOrFolder.getChildFile ("drumkit.xml") : fileOrFolder;
}

KitReadResult HydrogenKitReader::read (const juce::File& drumkitXml)
{
    const auto file = drumkitFileFor (drumkitXml);

    juce::String unreadable;
    const auto root = SafeXmlParser::parse (file, &unreadable);
    if (root == nullptr)
        return KitReadResult::failure (unreadable.isNotEmpty() ? unreadable
                                                               : file.getFullPathName() + ": not readable XML (damaged or truncated)");

    // The parent of the resolved file is the kit folder, whether the caller passed the folder or
    // the drumkit.xml in it.
    return read (*root, file.getParentDirectory(), file.getFullPathName(),
                 [] (const juce::File& sample) { return RegularFile::isRegular (sample); });
}

KitReadResult HydrogenKitReader::read (const juce::XmlElement& root, const juce::File& kitFolder,
                                       const juce::String& sourceName, const KitReaderSupport::FileExists& exists)
{
    if (localName (root) != "drumkit_info")
        return KitReadResult::failure (sourceName + ": not a Hydrogen drum kit (the root element is <"
                                       + root.getTagName() + ">)");

    const auto* list = child (root, "instrumentList");
    const auto instruments = list != nullptr ? children (*list, "instrument") : juce::Array<const juce::XmlElement*>();

    if (instruments.isEmpty())
        return KitReadResult::failure (sourceName + ": the kit has no instruments");

    // Filled before any instrument is read, since samplesOf looks volumes up by id. A repeated id
    // keeps the last volume.
    std::map<int, double> componentVolumes;
    if (const auto* components = child (root, "componentList"))
        for (const auto* component : children (*components, "drumkitComponent"))
            componentVolumes[(int) number (*component, "id", 0.0)] = number (*component, "volume", 1.0);

    KitReadResult result;
    const int count = juce::jmin (instruments.size(), KitDescription::maxPads);
    if (instruments.size() > count)
        result.warnings.add (sourceName + ": the kit has " + juce::String (instruments.size())
                             + " instruments; Kovalto plays the first " + juce::String (count) + " and leaves "
                             + juce::String (instruments.size() - count) + " out");

    // Judged over all instruments, including those beyond the pad limit.
    const bool ownNotes = kitSetsItsNotes (instruments);
    KitReaderSupport::TakenNotes taken {};
    int multiComponent = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto& instrument = *instruments[i];
        KitPadDescription pad;

        pad.name = text (instrument, "name");
        if (pad.name.isEmpty())
            pad.name = "Pad " + juce::String (i + 1);

        // A note outside 0..127 is dropped like a missing one, and the instrument's name chooses
        // instead.
        const int ownNote = ownNotes && has (instrument, "midiOutNote") ? (int) number (instrument, "midiOutNote", -1.0) : -1;
        const int wanted = ownNote >= 0 && ownNote <= 127 ? ownNote : GeneralMidiDrums::noteForInstrumentName (pad.name);
        // The table lives across the loop, so pads must be handled in kit order. The note is
        // settled before the pad is styled by it.
        pad.midiNote = KitReaderSupport::takeFreeNote (wanted, i, taken);
        KitReaderSupport::styleByNote (pad);

        pad.volume = (float) (number (instrument, "volume", 1.0) * number (instrument, "gain", 1.0));
        pad.pan = panOf (instrument);
        pad.pitch = (float) number (instrument, "pitchOffset", 0.0);
        pad.chokeGroup = (int) number (instrument, "muteGroup", -1.0);
        pad.oneShot = ! flag (instrument, "isStopNote");
        // Frames to seconds: 22050 becomes 0.5 s, and the default release of 1000 about 0.023 s.
        pad.attack = (float) (number (instrument, "Attack", 0.0) / framesPerSecond);
        pad.decay = (float) (number (instrument, "Decay", 0.0) / framesPerSecond);
        pad.sustain = (float) number (instrument, "Sustain", 1.0);
        pad.release = (float) (number (instrument, "Release", 1000.0) / framesPerSecond);

        // As Hydrogen plays its kits: its pan law, its choice of layer in gaps and overlaps, and
        // its random detune (about 50 cents either way at a factor of 1).
        pad.panLaw = 1;
        pad.layerChoice = 1;
        // A factor of 0.4 gives 20 cents; anything above 1 is held at 50.
        pad.randomPitch = (float) (juce::jlimit (0.0, 1.0, number (instrument, "randomPitchFactor", 0.0)) * centsPerRandomPitchFactor);

        const auto samples = samplesOf (instrument, componentVolumes);
        if (samples.componentsWithLayers > 1)
            ++multiComponent;

        const auto algorithm = text (instrument, "sampleSelectionAlgo");
        pad.sample = sourceOf (samples.layers, kitFolder, algorithm == "ROUND_ROBIN" || algorithm == "RANDOM");

        // Comes after every field is set, because several values above, such as volume times gain,
        // are taken from the kit unclamped.
        pad.holdToRanges();
        result.kit.pads.push_back (std::move (pad));
    }

    if (multiComponent > 0)
        result.warnings.add (sourceName + ": " + juce::String (multiComponent)
                             + " instruments have several components; Kovalto plays the first of each");

    // The loop skips no instrument, so this equals the number of pads, and a pad's index is its
    // instrument's.
    result.kit.numPads = count;
    KitReaderSupport::checkSamplesExist (result, sourceName, exists);
    return result;
}

std::optional<HydrogenKitReader::Summary> HydrogenKitReader::summarise (const juce::File& drumkitXml, juce::String& whyNot)
{
    const auto file = drumkitFileFor (drumkitXml);
    juce::String unreadable;
    const auto root = SafeXmlParser::parse (file, &unreadable);
    if (root == nullptr || localName (*root) != "drumkit_info")
    {
        // The parser's own reason comes first; without one, a null root means unreadable XML and
        // anything else a wrong root element.
        whyNot = unreadable.isNotEmpty() ? unreadable
               : root == nullptr        ? file.getFullPathName() + ": not readable XML (damaged or truncated)"
                                        : file.getFullPathName() + ": not a Hydrogen drum kit";
        return std::nullopt;
    }

    Summary summary;
    summary.name = text (*root, "name");
    summary.author = text (*root, "author");
    summary.licence = has (*root, "license") ? text (*root, "license") : text (*root, "licence");

    // Counts every instrument, even past the pad limit. A missing list leaves 0 and still
    // succeeds, whereas read refuses such a kit.
    if (const auto* list = child (*root, "instrumentList"))
        summary.instruments = children (*list, "instrument").size();

    return summary;
}
