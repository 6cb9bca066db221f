/*
 * Feeds command lines to RenderArguments::parse and checks the settings or the error message that
 * come back. A good line leaves the error empty and fills the settings, so the tests look at the
 * error first; a bad line is judged by its message alone. No file is opened or needs to exist.
 */
#include "render/RenderArguments.h"

#include <gtest/gtest.h>

namespace
{
    // Passed to the parser explicitly, so the expected paths do not depend on the directory the
    // tests run from.
    const juce::File cwd ("/tmp/kovalto-cwd");

    // Splits the line at spaces, so "--rate 44100" reaches the parser as two arguments, as it
    // would from a shell.
    RenderArguments::Parsed parse (const juce::String& line)
    {
        return RenderArguments::parse (juce::StringArray::fromTokens (line, " ", ""), cwd);
    }
}

TEST (RenderArguments, ReadsEveryOptionAndResolvesRelativePaths)
{
    // The values differ from the defaults checked in the next test, for example 44100 against
    // 48000 and 64 against 512, so an option that was read but not stored would fail here.
    const auto parsed = parse ("--midi in.mid --out /abs/out.wav --kit kits/a.drumkit --rate 44100 --block 64 "
                               "--stems --tail 0.5 --bit-depth 16 --strict --install --max-length 36000");
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;
    const auto& s = parsed.settings;
    EXPECT_EQ (s.midiFile, cwd.getChildFile ("in.mid"));
    EXPECT_EQ (s.outputFile, juce::File ("/abs/out.wav"));
    EXPECT_EQ (s.kitFile, cwd.getChildFile ("kits/a.drumkit"));
    // Stays empty because a kit is named by file here; the two ways of naming one exclude each
    // other.
    EXPECT_EQ (s.kitFolder, juce::File());
    EXPECT_EQ (s.sampleRate, 44100.0);
    EXPECT_EQ (s.blockSize, 64);
    EXPECT_TRUE (s.stems);
    EXPECT_EQ (s.tailSeconds, 0.5);
    EXPECT_EQ (s.bitDepth, 16);
    EXPECT_TRUE (s.strict);
    EXPECT_TRUE (s.install);
    EXPECT_EQ (s.maxLengthSeconds, 36000.0);
}

TEST (RenderArguments, DefaultsToTheFactoryKitAtFortyEightKilohertz)
{
    // The shortest valid line: the input and the output are the two options that must be given.
    const auto parsed = parse ("--midi a.mid --out b.wav");
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;
    // Both kit paths empty is how the settings stand for the factory kit.
    EXPECT_EQ (parsed.settings.kitFile, juce::File());
    EXPECT_EQ (parsed.settings.kitFolder, juce::File());
    EXPECT_EQ (parsed.settings.sampleRate, 48000.0);
    EXPECT_EQ (parsed.settings.blockSize, 512);
    EXPECT_FALSE (parsed.settings.tailSeconds.has_value()) << "rings out unless told a length";
    EXPECT_EQ (parsed.settings.bitDepth, 24);
    EXPECT_FALSE (parsed.settings.stems);
    EXPECT_FALSE (parsed.settings.strict);
    EXPECT_FALSE (parsed.settings.install) << "installs nothing unless asked";
    EXPECT_EQ (parsed.settings.maxLengthSeconds, 3600.0);
}

TEST (RenderArguments, RejectsBadLinesWithAMessageNamingTheProblem)
{
    struct Case
    {
        // The line to parse and a piece of text its error must contain. The piece is kept short
        // where just the option or the bad value matters.
        const char* line;
        const char* messagePart;
    };

    // Some values guard against quiet conversions: 64.5 must not become 64, and 9999999999 does
    // not fit in 32 bits, where it would wrap to 1410065407 and look like a valid number. The
    // longest length allowed, 604800 s, is seven days, and 1e7 lies above it.
    const Case cases[] = {
        { "--out b.wav", "--midi" },
        { "--midi a.mid", "--out" },
        { "--midi a.mid --out b.wav --kit k.drumkit --folder dir", "either --kit or --folder" },
        { "--midi a.mid --out b.wav --loud", "unknown option '--loud'" },
        { "--midi a.mid --out", "--out needs a value" },
        { "--midi a.mid --out b.wav --rate 0", "--rate" },
        { "--midi a.mid --out b.wav --rate fast", "'fast'" },
        { "--midi a.mid --out b.wav --rate 1e9", "--rate" },
        { "--midi a.mid --out b.wav --block 0", "--block" },
        { "--midi a.mid --out b.wav --block 64.5", "--block" },
        { "--midi a.mid --out b.wav --block 9999999999", "--block" },
        { "--midi a.mid --out b.wav --tail -1", "--tail" },
        { "--midi a.mid --out b.wav --bit-depth 20", "--bit-depth must be 16, 24 or 32" },
        { "--midi a.mid --out b.wav --max-length 0", "--max-length must be from 1 to 604800 seconds" },
        { "--midi a.mid --out b.wav --max-length 1e7", "--max-length must be from 1 to 604800 seconds" },
        { "--midi a.mid --out b.wav --max-length long", "'long'" },
        { "--midi a.mid --out b.wav --max-length", "--max-length needs a value" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.line);
        // A line accepted by mistake has an empty error, which contains none of these pieces, so
        // it fails as well.
        EXPECT_TRUE (parsed.error.contains (c.messagePart)) << c.line << " -> '" << parsed.error << "'";
    }
}
