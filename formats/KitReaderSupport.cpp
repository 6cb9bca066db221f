/*
 * Stateless steps for readers to call while building a kit. takeFreeNote records its choice in the
 * caller's table, so one table has to serve all the pads of a kit. checkSamplesExist may replace
 * the whole result, so it belongs after the pads and their layers are filled in.
 */
#include "KitReaderSupport.h"

#include "GeneralMidiDrums.h"
#include "kit/PadSettingRanges.h"

#include <cmath>

int KitReaderSupport::takeFreeNote (int wanted, int padIndex, TakenNotes& taken)
{
    int note = wanted;

    // The range tests come first because they guard the array index.
    if (note < 0 || note > 127 || taken[(size_t) note])
        note = 36 + padIndex;

    // With 36 and 38 taken, pad 2 finds 38 in use, tries 36 and settles on 37. Step 92 wraps to
    // note 0. At least one note must be free for the loop to end.
    for (int step = 0; note > 127 || taken[(size_t) note]; ++step)
        note = (36 + step) % 128;

    taken[(size_t) note] = true;
    return note;
}

// Needs the pad's final note, so it follows takeFreeNote.
void KitReaderSupport::styleByNote (KitPadDescription& pad)
{
    pad.colour = GeneralMidiDrums::colourForNote (pad.midiNote);
    pad.outputBus = GeneralMidiDrums::outputBusForNote (pad.midiNote);
}

void KitReaderSupport::checkSamplesExist (KitReadResult& result, const juce::String& kitName, const FileExists& exists)
{
    int named = 0, notFound = 0;
    juce::StringArray missing; // each file once, for the message

    for (const auto& pad : result.kit.pads)
        for (const auto& layer : pad.sample.layers)
            for (const auto& sample : layer.samples)
            {
                ++named;
                if (! exists (sample.path))
                {
                    ++notFound;
                    missing.addIfNotAlreadyThere (sample.path.getFileName());
                }
            }

    // Also the way out for a kit that names no samples: both counts are 0 and would match in the
    // test below.
    if (missing.isEmpty())
        return;

    // Counted by reference: a kit naming one absent file twice has nothing to play either.
    if (notFound == named)
    {
        result = KitReadResult::failure (kitName + ": none of the kit's " + juce::String (named)
                                         + " samples exist (first: " + missing[0] + ")");
        return;
    }

    constexpr int namesShown = 3;
    auto names = juce::StringArray (missing.begin(), juce::jmin (namesShown, missing.size())).joinIntoString (", ");
    if (missing.size() > namesShown)
        names << ", ...";

    result.warnings.add (kitName + ": " + juce::String (missing.size()) + " samples are missing: " + names);
}

float KitReaderSupport::gainToDb (double gain)
{
    // Zero and negative factors have no usable logarithm; infinities and NaN end here too.
    if (! std::isfinite (gain) || gain <= 0.0)
        return PadSettingRanges::sampleGainDb.minimum;

    // A factor of 0.5 gives about -6 dB and 2.0 about +6 dB, before clamping.
    return PadSettingRanges::sampleGainDb.clamp ((float) (20.0 * std::log10 (gain)));
}

juce::File KitReaderSupport::resolve (const juce::File& folder, const juce::String& path)
{
    const auto unixPath = path.trim().replaceCharacter ('\\', '/');

    // An empty path would otherwise resolve to the folder itself, which could pass for an existing
    // sample.
    if (unixPath.isEmpty())
        return {};

    return folder.getChildFile (unixPath);
}
