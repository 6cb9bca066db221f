#include "SafeXmlParser.h"

#include "fileaccess/RegularFile.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace
{
    // The scans below jump from one character that matters to the next with the library's
    // searches: a host chunk is scanned before every restore, and a loop over each character
    // costs several times the parse itself.
    bool startsWithAt (const std::string& text, size_t position, const char* prefix)
    {
        for (; *prefix != 0; ++prefix, ++position)
            if (position >= text.size() || text[position] != *prefix)
                return false;

        return true;
    }

    // The index of the last character of `terminator` found from `from` on, or npos.
    size_t skipPast (const std::string& text, size_t from, const char* terminator)
    {
        const auto found = text.find (terminator, from);
        return found == std::string::npos ? found : found + std::char_traits<char>::length (terminator) - 1;
    }

    // The index of the '>' that ends the tag starting at `from`, honouring quoted attribute
    // values; npos when the tag never ends.
    size_t endOfTag (const std::string& text, size_t from)
    {
        for (auto i = text.find_first_of ("\"'>", from); i != std::string::npos; i = text.find_first_of ("\"'>", i))
        {
            if (text[i] == '>')
                return i;

            const auto closingQuote = text.find (text[i], i + 1);
            if (closingQuote == std::string::npos)
                break;

            i = closingQuote + 1;
        }

        return std::string::npos;
    }
}

namespace
{
    // After the root element starts, JUCE's parser can loop for ever on a "<?" (it skips it as
    // whitespace, then rolls back to it as text), wherever it sits, even inside a damaged
    // attribute. Our documents carry only the declaration, before the root, and escape '<'
    // in values.
    bool hasInstructionAfterTheRoot (const std::string& text)
    {
        size_t root = 0;
        while ((root = text.find ('<', root)) != std::string::npos
               && (startsWithAt (text, root, "<?") || startsWithAt (text, root, "<!")))
            ++root;

        return root != std::string::npos && text.find ("<?", root) != std::string::npos;
    }
}

namespace
{
    bool isReferenceName (char c)
    {
        return std::isalnum ((unsigned char) c) != 0 || c == '.' || c == '_' || c == '-';
    }

    // Whether every '&' outside comments and character data starts a whole reference ("&amp;",
    // "&#38;", "&#x26;"). The framework's parser steps past the end of the text on a character
    // reference that the document's end cuts short.
    bool referencesAreComplete (const std::string& text)
    {
        for (auto i = text.find_first_of ("<&"); i != std::string::npos; i = text.find_first_of ("<&", i + 1))
        {
            if (startsWithAt (text, i, "<!--"))
                i = skipPast (text, i + 4, "-->");
            else if (startsWithAt (text, i, "<![CDATA["))
                i = skipPast (text, i + 9, "]]>");

            if (i == std::string::npos)
                return true; // unterminated: the parser itself will refuse it

            if (text[i] != '&')
                continue;

            size_t j = i + 1;
            const bool numeric = j < text.size() && text[j] == '#';
            const bool hex = numeric && j + 1 < text.size() && (text[j + 1] == 'x' || text[j + 1] == 'X');
            j += numeric ? (hex ? 2 : 1) : 0;

            const size_t first = j;
            while (j < text.size() && j - first < 32
                   && (hex ? std::isxdigit ((unsigned char) text[j]) != 0
                           : numeric ? std::isdigit ((unsigned char) text[j]) != 0 : isReferenceName (text[j])))
                ++j;

            if (j == first || j >= text.size() || text[j] != ';')
                return false;

            i = j;
        }

        return true;
    }

    // JUCE steps over the bytes a UTF-8 lead byte announces without looking at them, so a text
    // (not checked to be UTF-8, like a WAV file's metadata) ending in a cut sequence takes its
    // parser past the text's end.
    bool stepsPastTheEnd (const std::string& text)
    {
        size_t i = 0;
        while (i < text.size())
        {
            // Eight plain ASCII characters at a time.
            std::uint64_t eight = 0;
            if (i + sizeof (eight) <= text.size())
            {
                std::memcpy (&eight, text.data() + i, sizeof (eight));
                if ((eight & 0x8080808080808080u) == 0)
                {
                    i += sizeof (eight);
                    continue;
                }
            }

            const auto lead = (unsigned char) text[i++];
            if (lead >= 0x80)
                for (unsigned int bit = 0x40; (lead & bit) != 0 && bit > 0x8; bit >>= 1)
                    ++i;
        }
        return i > text.size();
    }

    struct Scan
    {
        bool withinLimits = true;
        bool whole = true; // every element that was opened is closed
    };

    Scan scan (const std::string& utf8)
    {
        if (hasInstructionAfterTheRoot (utf8) || ! referencesAreComplete (utf8) || stepsPastTheEnd (utf8))
            return { false, false };

        int depth = 0;

        for (auto i = utf8.find ('<'); i != std::string::npos; i = utf8.find ('<', i + 1))
        {
            if (startsWithAt (utf8, i, "<!--"))
                i = skipPast (utf8, i + 4, "-->");
            else if (startsWithAt (utf8, i, "<![CDATA["))
                i = skipPast (utf8, i + 9, "]]>");
            else if (startsWithAt (utf8, i, "<!"))
                return { false, false };
            else if (startsWithAt (utf8, i, "<?"))
                i = skipPast (utf8, i + 2, "?>");
            else if (startsWithAt (utf8, i, "</"))
            {
                depth = juce::jmax (0, depth - 1);
                i = endOfTag (utf8, i + 2);
            }
            else
            {
                const auto end = endOfTag (utf8, i + 1);
                const bool selfClosing = end != std::string::npos && utf8[end - 1] == '/';

                if (! selfClosing && ++depth > SafeXmlParser::maxDepth)
                    return { false, false };

                i = end;
            }

            if (i == std::string::npos)
                return { true, false }; // unterminated
        }

        // The framework's parser accepts a document cut off before its closing tags.
        return { true, depth == 0 };
    }
}

bool SafeXmlParser::isWithinLimits (const juce::String& text)
{
    return scan (text.toStdString()).withinLimits;
}

std::unique_ptr<juce::XmlElement> SafeXmlParser::parse (const juce::String& text)
{
    const auto checked = scan (text.toStdString());

    if (! checked.withinLimits || ! checked.whole)
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> SafeXmlParser::parseUtf8 (const char* data, size_t numBytes)
{
    if (data == nullptr || numBytes > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (data, (int) numBytes))
        return nullptr;

    return parse (juce::String::fromUTF8 (data, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> SafeXmlParser::parse (const juce::File& file, juce::String* whyUnreadable)
{
    const auto contents = RegularFile::readWhole (file, RegularFile::Kind::kitDocument);
    if (! contents.succeeded())
    {
        if (whyUnreadable != nullptr)
            *whyUnreadable = contents.error;
        return nullptr;
    }

    const auto& bytes = contents.bytes;
    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
        return parse (juce::String::createStringFromData (data, (int) size));

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    return parseUtf8 (data, size);
}
