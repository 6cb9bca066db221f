/*
 * Expands a top-level kit file and the files it includes into one flat list of lines, or stops at
 * the first error. Files are expanded depth first: each line loses its comments, is split around
 * its directives, and the remaining pieces have their `$` names replaced before they are kept. An
 * include re-enters the same path for the named file, with its output landing between the text
 * before and after it. Definitions, the line list and the size counters belong to one expander
 * shared by the whole run, so a definition made in an included file still holds after the include,
 * and order of appearance decides what a name means.
 */
#include "SfzPreprocessor.h"

#include "KitReaderSupport.h"
#include "WideText.h"

#include "fileaccess/ReadCancellation.h"

#include <map>

namespace
{
    bool isNameCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
    }

    class Expander
    {
    public:
        Expander (const juce::File& top, const SfzFiles& kitFiles) : folder (top.getParentDirectory()), files (kitFiles) {}

        SfzPreprocessor::Result result;

        // `includedFrom` is the "file:line" of the include that led here and is empty for the
        // top-level file. The stack holds the files currently being expanded, so when it is
        // checked against the limit of 16 the top-level file may have 16 levels of includes below
        // it; a seventeenth level fails.
        bool expandFile (const juce::File& file, const juce::String& shownName, const juce::String& includedFrom)
        {
            if (includeStack.size() > SfzPreprocessor::maxIncludeDepth)
                return fail (includedFrom, "includes nest deeper than " + juce::String (SfzPreprocessor::maxIncludeDepth) + " files");

            // Only a file that is still open counts as a loop. Including the same file twice, one
            // after the other, is allowed because its path is taken off the stack in between.
            if (includeStack.contains (file.getFullPathName()))
                return fail (includedFrom, "include loop: \"" + shownName + "\" includes itself");

            if (++filesExpanded > SfzPreprocessor::maxFilesExpanded)
                return fail (includedFrom, "the kit includes more than " + juce::String (SfzPreprocessor::maxFilesExpanded) + " files");

            // Each file is read once, however often it is included; its size counts once towards
            // what the text may grow to.
            auto read = texts.find (file.getFullPathName());
            if (read == texts.end())
            {
                juce::String whyNot;
                auto text = files.readText (file, whyNot);
                if (! text.has_value())
                {
                    // The top-level file has no including line to point at, so its error carries
                    // the bare reason.
                    if (includedFrom.isEmpty())
                        return fail ({}, whyNot);
                    return fail (includedFrom, "cannot read \"" + shownName + "\" (" + whyNot + ")");
                }

                inputChars += text->length();
                read = texts.emplace (file.getFullPathName(), std::move (*text)).first;
            }

            includeStack.add (file.getFullPathName());
            // The text is passed by reference into the map while nested includes may add entries
            // to it. That holds because `std::map` never moves its elements on insertion; a
            // container that relocates them would leave the reference dangling.
            const bool ok = expandText (read->second, shownName);
            includeStack.removeString (file.getFullPathName());
            return ok;
        }

    private:
        // Keeps the first error and drops later ones, and returns false so that callers can fail
        // in one statement. Callers further up just pass the false on, which leaves the innermost
        // location in the message.
        bool fail (const juce::String& where, const juce::String& what)
        {
            if (result.error.isEmpty())
                result.error = (where.isEmpty() ? juce::String() : where + ": ") + what;
            return false;
        }

        bool expandText (const juce::String& text, const juce::String& fileName)
        {
            juce::StringArray rawLines;
            rawLines.addLines (text);
            // The comment state is local to this call, so a block comment cannot begin in one file
            // and end in another, nor does it leak into a file being included.
            bool inBlockComment = false;
            int commentOpened = 0;

            for (int i = 0; i < rawLines.size(); ++i)
            {
                const auto where = fileName + ":" + juce::String (i + 1);
                if (ReadCancellation::stopRequested())
                    return fail (where, ReadCancellation::reason());

                const bool wasInComment = inBlockComment;
                auto line = stripComments (rawLines[i], inBlockComment);
                if (inBlockComment && ! wasInComment)
                    commentOpened = i + 1;

                if (! expandLine (line, fileName, i + 1, where))
                    return false;
            }

            if (inBlockComment)
                return fail (fileName + ":" + juce::String (commentOpened), "a /* comment is never closed");

            return true;
        }

        // Returns the line without its comments and carries the open-comment state to the next
        // line through `inBlockComment`. `copyFrom` marks the start of the text not yet copied to
        // `kept`.
        static juce::String stripComments (const juce::String& lineText, bool& inBlockComment)
        {
            if (! inBlockComment && ! lineText.containsChar ('/'))
                return lineText; // most lines: no comment starts here

            const WideText line (lineText);
            juce::String kept;
            int copyFrom = 0;

            for (int i = 0; i < line.length(); ++i)
            {
                if (inBlockComment)
                {
                    if (line[i] == '*' && line[i + 1] == '/')
                    {
                        inBlockComment = false;
                        copyFrom = i + 2;
                        ++i;
                    }
                    continue;
                }

                if (line[i] == '/' && line[i + 1] == '/')
                    return kept + line.substring (copyFrom, i);

                if (line[i] == '/' && line[i + 1] == '*')
                {
                    kept << line.substring (copyFrom, i) << ' ';
                    inBlockComment = true;
                    ++i;
                }
            }

            // With a comment still open, everything after its start is dropped; `kept` already
            // holds what came before.
            return inBlockComment ? kept : kept + line.substring (copyFrom);
        }

        // Directives may share a line with opcodes; what precedes and follows an include stays.
        bool expandLine (const juce::String& lineText, const juce::String& fileName, int number, const juce::String& where)
        {
            if (! lineText.containsChar ('#'))
                return emit (lineText, fileName, number, where);

            const WideText line (lineText);
            int from = 0;

            for (;;)
            {
                const int define = line.indexOf (from, "#define");
                const int include = line.indexOf (from, "#include");
                // Takes whichever directive comes first. Any other `#` is ordinary text, so a key
                // such as `c#4` passes through unchanged.
                const int hash = define < 0 ? include : (include < 0 ? define : juce::jmin (define, include));

                if (hash < 0)
                    return emit (line.substring (from), fileName, number, where);

                // The text before the directive goes out first, so it sees only earlier
                // definitions and precedes the lines of an included file.
                if (! emit (line.substring (from, hash), fileName, number, where))
                    return false;

                // A definition takes the rest of the line, so an `#include` written after it
                // becomes part of its value. The 7 added is the length of `#define`.
                if (hash == define)
                    return addDefinition (line.substring (hash + 7).trim(), where);

                int open = hash + 8;
                while (juce::CharacterFunctions::isWhitespace (line[open]))
                    ++open;
                const int close = line.indexOf (open + 1, '"');
                if (line[open] != '"' || close < 0)
                    return fail (where, "#include needs a \"path\" in quotes");

                // The path may itself use definitions, with the values they have at this point.
                const auto included = substitute (line.substring (open + 1, close), where);
                if (! included.has_value())
                    return false;

                // Nested includes also resolve against the top-level file's folder, not the folder
                // of the file that contains them.
                const auto file = KitReaderSupport::resolve (folder, *included);
                if (! expandFile (file, file.getRelativePathFrom (folder), where))
                    return false;

                // Scanning goes on after the closing quote, so one line can hold several includes
                // with opcodes between them.
                from = close + 1;
            }
        }

        // #define $NAME value: the value runs to the end of the line.
        bool addDefinition (const juce::String& definitionText, const juce::String& where)
        {
            const WideText definition (definitionText);
            // Starts after the `$`, so an `end` still at 1 means that no name followed it.
            int end = 1;
            while (end < definition.length() && isNameCharacter (definition[end]))
                ++end;

            if (definition[0] != '$' || end == 1)
                return fail (where, "#define needs a $NAME");

            // Names inside the value are replaced now, not when the definition is used. After `$A`
            // is 1 and `$B` is `$A`, redefining `$A` as 2 leaves `$B` at 1.
            const auto value = substitute (definition.substring (end).trim(), where);
            if (! value.has_value())
                return false;

            if (! produce (value->length(), where))
                return false;

            defines[definition.substring (1, end)] = { *value, value->length() };
            // Never shrinks, and bounds the number of lengths `substitute` has to try at each `$`.
            longestName = juce::jmax (longestName, end - 1);
            return true;
        }

        // $NAME replaced by its definition; the longest defined name wins ($KICK2 over $KICK).
        std::optional<juce::String> substitute (const juce::String& original, const juce::String& where)
        {
            if (! original.containsChar ('$'))
                return original;

            const WideText text (original);
            juce::String out;
            int copyFrom = 0;

            juce::int64 outChars = 0;

            for (int i = text.indexOf (0, '$'); i >= 0; i = text.indexOf (copyFrom, '$'))
            {
                out << text.substring (copyFrom, i);
                outChars += i - copyFrom;

                int end = i + 1;
                while (end < text.length() && isNameCharacter (text[end]))
                    ++end;

                bool found = false;
                // Tries the longest candidate first. With `KICK` and `KICK2` defined, `$KICK21` is
                // tried at 5 characters, matches `KICK2`, and the `1` stays behind as plain text.
                for (int length = juce::jmin (end - i - 1, longestName); length > 0 && ! found; --length)
                {
                    const auto definition = defines.find (text.substring (i + 1, i + 1 + length));
                    if (definition != defines.end())
                    {
                        // Checked before the text is built: a few nested definitions double it each.
                        outChars += definition->second.length;
                        if (! fitsTheCap (outChars, where))
                            return std::nullopt;
                        out << definition->second.text;
                        copyFrom = i + 1 + length;
                        found = true;
                    }
                }

                // An undefined name is an error, and so is a `$` with no name after it.
                if (! found)
                {
                    fail (where, "$" + text.substring (i + 1, end) + " is not defined");
                    return std::nullopt;
                }
            }

            return out + text.substring (copyFrom);
        }

        bool emit (const juce::String& text, const juce::String& fileName, int number, const juce::String& where)
        {
            // Blank pieces are dropped and do not count towards the line limit. A line split
            // around includes may yield several entries with the same number.
            if (text.trim().isEmpty())
                return true;

            if ((int) result.lines.size() >= SfzPreprocessor::maxLines)
                return fail (where, "the kit's text, with its includes, is longer than " + juce::String (SfzPreprocessor::maxLines) + " lines");

            const auto substituted = substitute (text, where);
            if (! substituted.has_value() || ! produce (substituted->length(), where))
                return false;

            result.lines.push_back ({ *substituted, fileName, number });
            return true;
        }

        // The text kept so far (lines and definitions), against the cap on what the kit's own
        // text may grow to.
        bool produce (juce::int64 chars, const juce::String& where)
        {
            // The total only goes up: redefining a name adds the new value's length without giving
            // back the old one.
            producedChars += chars;
            return fitsTheCap (0, where);
        }

        bool fitsTheCap (juce::int64 pending, const juce::String& where)
        {
            // The cap rises as more files are read. With 1,000 characters read it is 64,000; from
            // 1,048,576 characters on, the fixed maximum applies. The floor of 1 keeps the cap
            // above zero when the files are empty.
            const auto cap = juce::jmin (SfzPreprocessor::maxOutputChars, SfzPreprocessor::maxGrowth * juce::jmax ((juce::int64) 1, inputChars));
            if (producedChars + pending <= cap)
                return true;

            return fail (where, "the kit's text grows past " + juce::String (cap) + " characters with its definitions and includes"
                                " (at most " + juce::String (SfzPreprocessor::maxGrowth) + " times its own "
                                + juce::String (inputChars) + ", and never past " + juce::String (SfzPreprocessor::maxOutputChars) + ")");
        }

        struct Definition
        {
            juce::String text;
            int length = 0; // in characters
        };

        const juce::File folder;
        // Held by reference, so the caller's object must outlive the expander.
        const SfzFiles& files;
        juce::StringArray includeStack;
        std::map<juce::String, Definition> defines;
        std::map<juce::String, juce::String> texts; // by full path
        int filesExpanded = 0;
        int longestName = 0;
        juce::int64 inputChars = 0, producedChars = 0;
    };
}

SfzPreprocessor::Result SfzPreprocessor::run (const juce::File& topLevelFile, const SfzFiles& files)
{
    Expander expander (topLevelFile, files);

    // A failed run returns no lines, only the error, so a partly expanded kit is never passed on.
    if (! expander.expandFile (topLevelFile, topLevelFile.getFileName(), {}))
        expander.result.lines.clear();

    return std::move (expander.result);
}
