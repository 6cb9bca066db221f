#pragma once

#include <juce_core/juce_core.h>

// Parses XML that comes from outside (host chunks, kit files) without trusting it. The framework's
// parser recurses once per nesting level and expands entities from a document type declaration,
// so a damaged or hostile document could exhaust the stack. Kovalto's own documents are a few
// levels deep and have no declarations: anything nested deeper than maxDepth, or carrying a
// "<!DOCTYPE" or other "<!" declaration, is refused before the framework sees it.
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

    // True when the text holds no declaration and nests no deeper than maxDepth.
    static bool isWithinLimits (const juce::String& text);
};
