#pragma once

#include <juce_core/juce_core.h>

// Parses XML that comes from outside (host chunks, kit files) without trusting it. The framework's
// parser recurses once per nesting level, expands entities from a document type declaration and
// trusts the text to be well formed, so a damaged or hostile document could exhaust the stack,
// hang it or take it past the text's end. Kovalto's own documents and the kits it reads are plain
// XML a few levels deep with no declarations: anything else (nested deeper than maxDepth, a
// "<!DOCTYPE" or other "<!" declaration, a malformed tag or reference) is refused before the
// framework sees it.
class SafeXmlParser
{
public:
    static constexpr int maxDepth = 32;

    // Null when the text is refused, is cut off before its closing tags, or does not parse.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // The same for raw bytes, which must be valid UTF-8: a damaged byte is refused rather than
    // decoded into some other character.
    static std::unique_ptr<juce::XmlElement> parseUtf8 (const char* data, size_t numBytes);

    // The same for a file (UTF-8, or UTF-16 with a byte order mark), opened as RegularFile opens
    // a kit document; when it cannot be read at all, `whyUnreadable` (if given) says why.
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file, juce::String* whyUnreadable = nullptr);

    // True when the framework's parser may read the text: plain XML, perhaps cut off before its
    // closing tags, with no declaration, nesting no deeper than maxDepth.
    static bool isWithinLimits (const juce::String& text);
};
