/*
 * Edits one pad by describing the whole kit, changing that pad's entry and applying the kit again.
 * An index outside the processor's pads leaves everything as it was.
 */
#include "PadEdits.h"

#include "KovaltoProcessor.h"
#include "kit/PadSettingFields.h"

#include <cstring>

void PadEdits::apply (KovaltoProcessor& processor, const KitDescription& kit)
{
    processor.applyKit (kit, KovaltoProcessor::FailedSamples::keepTheirPaths);
    // Follows applyKit, since the changes to report exist only once the kit is applied.
    processor.hostParameters.notifyHostOfChanges();
}

void PadEdits::clearSample (KovaltoProcessor& processor, int padIndex)
{
    if (padIndex < 0 || padIndex >= processor.getNumPads())
        return;

    auto kit = processor.describeKit();
    kit.pads[(size_t) padIndex].sample = {};
    apply (processor, kit);
}

void PadEdits::pasteSettings (KovaltoProcessor& processor, int padIndex, const KitPadDescription& source)
{
    if (padIndex < 0 || padIndex >= processor.getNumPads())
        return;

    auto kit = processor.describeKit();
    auto& pad = kit.pads[(size_t) padIndex];

    // What names the pad rather than shapes its sound stays the pad's own.
    PadSettingFields::forEach ([&] (const char* name, auto field, const auto&) {
        // Compares characters, as equal names may have different addresses. The return skips just
        // this field, and the walk goes on.
        for (const char* own : { "name", "colour", "midiNote" })
            if (std::strcmp (name, own) == 0)
                return;
        pad.*field = source.*field;
    });

    apply (processor, kit);
}
