#pragma once

#include <juce_core/juce_core.h>

class DrumPad;
class KovaltoProcessor;

// The "Pad" element that both the plug-in state and kit files use for one pad: its settings and
// the file or folder its samples came from. The two documents differ only in the details that
// Format carries.
class PadXml
{
public:
    struct Format
    {
        // Kit files leave a pad's name, note and colour alone when the element lacks them; the
        // state gives them fixed defaults.
        bool missingIdentityKeepsCurrent = false;

        // Kit files also store sample paths relative to their own folder, so a kit moved
        // together with its samples still finds them. Empty for the state.
        juce::File relativePathBase;
    };

    static Format forState();
    static Format forKit (const juce::File& kitFile);

    // Appends one "Pad" element per active pad, in pad order.
    static void writePads (const KovaltoProcessor& processor, juce::XmlElement& parent, const Format& format);

    // Applies every "Pad" child of `parent` whose index names an active pad, in document order
    // (a later element for the same pad wins), and loads the samples it names. Pads without an
    // element and attributes an element lacks are handled as Format says; nothing is reset.
    static void readPads (KovaltoProcessor& processor, const juce::XmlElement& parent, const Format& format);

    static std::unique_ptr<juce::XmlElement> write (const DrumPad& pad, int index, const Format& format);

    // The settings part of readPads for one element: everything except the sample.
    static void readSettings (DrumPad& pad, int index, const juce::XmlElement& element, const Format& format);

    // The existing file or folder the element names, or a default File when there is none.
    static juce::File findSample (const juce::XmlElement& element, const Format& format);
};
