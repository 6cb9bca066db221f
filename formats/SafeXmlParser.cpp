#include "SafeXmlParser.h"

#include "fileaccess/RegularFile.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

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
}

namespace
{
    // Whether the text is UTF-8 in its shortest form (RFC 3629). The framework's parser steps
    // over the bytes a lead byte announces without looking at them, so a text (not checked to be
    // UTF-8, like a WAV file's metadata) ending in a cut sequence takes it past the text's end;
    // and it decodes an over-long form such as C0 A6 as the '&' or '<' that every check here
    // looks for byte by byte.
    bool isShortestFormUtf8 (const std::string& text)
    {
        const auto size = text.size();
        size_t i = 0;
        while (i < size)
        {
            // Eight plain ASCII characters at a time.
            std::uint64_t eight = 0;
            if (i + sizeof (eight) <= size)
            {
                std::memcpy (&eight, text.data() + i, sizeof (eight));
                if ((eight & 0x8080808080808080u) == 0)
                {
                    i += sizeof (eight);
                    continue;
                }
            }

            const auto lead = (unsigned char) text[i++];
            if (lead < 0x80)
                continue;

            // The range the first continuation byte may take, and how many follow it.
            unsigned char low = 0x80, high = 0xbf;
            size_t continuations = 0;
            if (lead >= 0xc2 && lead <= 0xdf)      continuations = 1;
            else if (lead == 0xe0)                 continuations = 2, low = 0xa0;
            else if (lead == 0xed)                 continuations = 2, high = 0x9f;
            else if (lead >= 0xe1 && lead <= 0xef) continuations = 2;
            else if (lead == 0xf0)                 continuations = 3, low = 0x90;
            else if (lead >= 0xf1 && lead <= 0xf3) continuations = 3;
            else if (lead == 0xf4)                 continuations = 3, high = 0x8f;
            else                                   return false;

            if (i + continuations > size)
                return false;

            for (size_t k = 0; k < continuations; ++k, low = 0x80, high = 0xbf)
            {
                const auto next = (unsigned char) text[i++];
                if (next < low || next > high)
                    return false;
            }
        }
        return true;
    }

    struct Scan
    {
        bool withinLimits = true;
        bool whole = true; // every element that was opened is closed
    };

    bool isXmlSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The characters the framework's parser takes into a tag or attribute name.
    bool isNameCharacter (char c)
    {
        return std::isalnum ((unsigned char) c) != 0 || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Walks the document as a strict XML reader would and refuses anything outside plain
    // well-formed XML before the framework's parser sees it. That parser trusts its input: it
    // loops for ever on a "<?" inside an element, reads past the end of a text that ends inside a
    // reference, and ends a close tag at the first '>' wherever it is, so that a "<!--" inside a
    // damaged close tag is a comment to us and text to it. Only what both read the same way
    // passes: elements with quoted attributes, text with whole references, comments, character
    // data, and processing instructions before the root.
    class StructureCheck
    {
    public:
        explicit StructureCheck (const std::string& textToCheck) : text (textToCheck) {}

        Scan run()
        {
            if (! skipProlog())
                return refused();

            if (! atName (position + 1))
                return refused();

            return element (1);
        }

    private:
        const std::string& text;
        size_t position = 0;

        static Scan refused() { return { false, false }; }
        static Scan cutShort() { return { true, false }; } // the framework accepts such a text

        bool atEnd() const { return position >= text.size(); }
        // A name starts with a letter, '_' or ':', as XML has it.
        bool atName (size_t at) const
        {
            return at < text.size() && isNameCharacter (text[at]) && std::isdigit ((unsigned char) text[at]) == 0
                   && text[at] != '-' && text[at] != '.';
        }

        void skipSpace()
        {
            while (! atEnd() && isXmlSpace (text[position]))
                ++position;
        }

        // Moves past the `opener` at `position` and then past `terminator`, which may not
        // overlap the opener ("<?>" opens an instruction and does not end it); false when the
        // text ends first.
        bool skipPastTerminator (const char* opener, const char* terminator)
        {
            const auto found = text.find (terminator, position + std::char_traits<char>::length (opener));
            if (found == std::string::npos)
                return false;

            position = found + std::char_traits<char>::length (terminator);
            return true;
        }

        bool skipProlog()
        {
            for (;;)
            {
                skipSpace();

                if (startsWithAt (text, position, "<?"))
                {
                    if (! skipPastTerminator ("<?", "?>"))
                        return false;
                }
                else if (startsWithAt (text, position, "<!--"))
                {
                    if (! skipPastTerminator ("<!--", "-->"))
                        return false;
                }
                else
                {
                    return startsWithAt (text, position, "<") && ! startsWithAt (text, position, "<!");
                }
            }
        }

        size_t readName()
        {
            const auto start = position;
            while (! atEnd() && isNameCharacter (text[position]))
                ++position;
            return position - start;
        }

        // One of the five predefined entities, or a character reference to a character XML
        // allows; `position` is at the '&'.
        bool reference()
        {
            const auto semicolon = text.find (';', position);
            if (semicolon == std::string::npos || semicolon - position > 12)
                return false;

            const auto* body = text.data() + position + 1;
            const auto length = semicolon - position - 1;
            position = semicolon + 1;

            for (const auto* entity : { "amp", "quot", "apos", "lt", "gt" })
                if (std::char_traits<char>::length (entity) == length && strncasecmp (body, entity, length) == 0)
                    return true;

            if (length < 2 || body[0] != '#')
                return false;

            const bool hex = body[1] == 'x' || body[1] == 'X';
            const size_t first = hex ? 2 : 1;
            if (first == length)
                return false;

            long code = 0;
            for (size_t i = first; i < length; ++i)
            {
                const auto c = (unsigned char) body[i];
                const int digit = std::isdigit (c) != 0 ? c - '0' : hex && std::isxdigit (c) != 0 ? std::tolower (c) - 'a' + 10 : -1;
                if (digit < 0)
                    return false;

                code = code * (hex ? 16 : 10) + digit;
                if (code > 0x10ffff)
                    return false;
            }

            return code > 0;
        }

        // Past the attributes to the '>' or "/>" that ends a start tag.
        enum class TagEnd { open, selfClosed, refused, cutShort };

        TagEnd attributes()
        {
            for (;;)
            {
                const auto before = position;
                skipSpace();

                if (atEnd())
                    return TagEnd::cutShort;
                if (text[position] == '>')
                    return ++position, TagEnd::open;
                if (startsWithAt (text, position, "/>"))
                    return position += 2, TagEnd::selfClosed;
                if (position == before || ! atName (position))
                    return TagEnd::refused;

                readName();
                skipSpace();
                if (atEnd())
                    return TagEnd::cutShort;
                if (text[position] != '=')
                    return TagEnd::refused;

                ++position;
                skipSpace();
                if (atEnd())
                    return TagEnd::cutShort;

                const auto quote = text[position];
                if (quote != '"' && quote != '\'')
                    return TagEnd::refused;

                for (++position;;)
                {
                    position = text.find_first_of (quote == '"' ? "\"&" : "'&", position);
                    if (position == std::string::npos)
                        return TagEnd::cutShort;
                    if (text[position] == quote)
                        break;
                    if (! reference())
                        return TagEnd::refused;
                }
                ++position;
            }
        }

        // `position` is at the '<' of a start tag whose name is checked.
        Scan element (int depth)
        {
            if (depth > SafeXmlParser::maxDepth)
                return refused();

            ++position;
            const auto nameStart = position;
            const auto nameLength = readName();

            switch (attributes())
            {
                case TagEnd::selfClosed: return {};
                case TagEnd::refused: return refused();
                case TagEnd::cutShort: return cutShort();
                case TagEnd::open: break;
            }

            for (;;)
            {
                position = text.find_first_of ("<&", position);
                if (position == std::string::npos)
                    return cutShort();

                if (text[position] == '&')
                {
                    if (! reference())
                        return refused();
                }
                else if (startsWithAt (text, position, "<!--"))
                {
                    if (! skipPastTerminator ("<!--", "-->"))
                        return cutShort();
                }
                else if (startsWithAt (text, position, "<![CDATA["))
                {
                    if (! skipPastTerminator ("<![CDATA[", "]]>"))
                        return cutShort();
                }
                else if (startsWithAt (text, position, "</"))
                {
                    position += 2;
                    if (text.compare (position, nameLength, text, nameStart, nameLength) != 0)
                        return atEnd() || position + nameLength > text.size() ? cutShort() : refused();

                    position += nameLength;
                    skipSpace();
                    if (atEnd())
                        return cutShort();
                    if (text[position] != '>')
                        return refused();

                    ++position;
                    return {};
                }
                else if (atName (position + 1))
                {
                    const auto child = element (depth + 1);
                    if (! child.whole)
                        return child;
                }
                else
                {
                    return refused();
                }
            }
        }
    };

    Scan scan (const std::string& utf8)
    {
        if (! isShortestFormUtf8 (utf8))
            return { false, false };

        return StructureCheck (utf8).run();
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
