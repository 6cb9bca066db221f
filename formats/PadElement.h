#pragma once

#include "kit/KitDescription.h"

// The "Pad" element that both the plug-in state and kit files use for one pad: its settings and
// where its samples come from (a "samplePath", or "Layer" children listing the samples of each
// velocity layer). The two documents differ only in the details that Format carries.
class PadElement
{
public:
    struct Format
    {
        // Kit files leave a pad's name, note and colour alone when the element lacks them; the
        // state gives them fixed defaults.
        bool missingIdentityKeepsCurrent = false;

        // Kit files also store sample paths relative to their own folder, so a kit moved
        // together with its samples still finds them, and resolve relative paths against it.
        // Empty for the state, which refuses relative paths.
        juce::File relativePathBase;

        // Kit files keep the first element of a pad named twice, and say so; the state lets
        // the later one win, as it always has.
        bool firstOfARepeatedPadWins = false;
    };

    static Format forState();
    static Format forKit (const juce::File& kitFile);

    // Writes the pad count on `parent` and appends one "Pad" element for each of the kit's active
    // pads, in pad order.
    static void writePads (const KitDescription& kit, juce::XmlElement& parent, const Format& format);

    // Reads the pad count from `parent` (missing: a new kit's), then every "Pad" child whose
    // index names one of those pads into that pad of `kit`; for a pad described twice, see
    // Format::firstOfARepeatedPadWins. `kit` holds what the pads have now: a pad without an
    // element keeps it, and an element without a usable sample keeps the pad's samples. Samples
    // that cannot be found are named in `warnings`.
    static void readPads (const juce::XmlElement& parent, KitDescription& kit, const Format& format,
                          juce::StringArray& warnings);

    static std::unique_ptr<juce::XmlElement> write (const KitPadDescription& pad, int index, const Format& format);
    static void read (const juce::XmlElement& element, int index, KitPadDescription& pad, const Format& format,
                      juce::StringArray& warnings);
};
