/*
 * Turns the command line into a RenderSettings, or into one error message, and supplies the help
 * and version texts. parse() walks the arguments once from left to right, stops at the first
 * problem, and checks required and conflicting options only after the loop, so their order on the
 * line does not matter. Callers look at the help and version flags and at `error` before they use
 * the settings, which may be half filled when parsing stops early.
 */
#include "RenderArguments.h"

namespace
{
    // The character filter refuses units and words, such as "48k", "nan" or "inf", before the
    // conversion, which would otherwise read a leading number and ignore what follows it.
    // isfinite() then refuses a number whose exponent overflows.
    bool parseNumber (const juce::String& text, double& value)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
            return false;

        value = trimmed.getDoubleValue();
        return std::isfinite (value);
    }

    // Nine digits at most means 999999999 at most, which fits an int, so the conversion cannot
    // overflow. Signs are not in the accepted set, so "-5" and "+5" both fail here rather than at
    // the caller's range check.
    bool parseWholeNumber (const juce::String& text, int& value)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || trimmed.length() > 9 || ! trimmed.containsOnly ("0123456789"))
            return false;

        value = trimmed.getIntValue();
        return true;
    }
}

juce::String RenderArguments::usage()
{
    // help() cuts the text after the exact prefix "usage: ", so a change to that prefix has to be
    // made there too.
    return "usage: kovalto-render --midi FILE.mid --out FILE.wav [--kit KIT | --folder DIR] "
           "[--rate HZ] [--block N] [--stems] [--tail SECONDS] [--bit-depth 16|24|32] [--max-length SECONDS] "
           "[--install] [--strict] [--stream]";
}

// The ranges in this text are typed by hand, as they are in parse()'s messages; a changed limit in
// the header, such as maxBlockSize, has to be changed in both places.
juce::String RenderArguments::help()
{
    // "Usage:" as GNU programs print it, which also gives the man page its synopsis.
    return "Usage: " + usage().fromFirstOccurrenceOf ("usage: ", false, false) + "\n"
           "\n"
           "Plays a MIDI file through a Kovalto kit offline, as a host would, into a stereo WAV file.\n"
           "\n"
           "  --midi FILE.mid       the notes to play (every track, through the file's tempo map)\n"
           "  --out FILE.wav        the full mix: every pad through the master section, whatever its bus\n"
           "  --kit KIT             the kit to play: a .drumkit file, a Hydrogen kit (drumkit.xml or its\n"
           "                        folder, or a .h2drumkit archive) or an .sfz file; without --kit or\n"
           "                        --folder, the factory kit\n"
           "  --folder DIR          a folder of samples, mapped onto the pads by their file names\n"
           "  --rate HZ             sample rate, 8000 to 384000 (default 48000)\n"
           "  --block N             block size in samples, 1 to 65536 (default 512)\n"
           "  --stream              stream samples longer than a second from disk, as a plug-in instance\n"
           "                        with streaming on does, rather than hold every sample in memory (the\n"
           "                        render waits for the disk where it must)\n"
           "  --stems               also write each bus that has a pad routed to it into FILE-stems/BUS.wav\n"
           "                        (the folder is replaced whole). A stem holds that bus's pads after the\n"
           "                        master volume and pan the mix gets, but unclipped: the stems add up to\n"
           "                        the mix within 0.1 dB wherever the mix does not clip.\n"
           "  --tail SECONDS        render this long after the last note (0 to 600); without it, rendering\n"
           "                        goes on until the output has stayed below -90 dBFS for 0.5 s (at most\n"
           "                        30 s after the last note), so a final crash or reverb rings out\n"
           "  --bit-depth 16|24|32  integer 16 or 24 bits, or 32-bit float (default 24)\n"
           "  --max-length SECONDS  refuse a MIDI file whose events run past this time (1 to 604800;\n"
           "                        default 3600, an hour)\n"
           "  --install             install a .h2drumkit given to --kit into ~/.local/share/Kovalto/Kits, as\n"
           "                        LOAD KIT does (beside any installed kit of its name); without it the\n"
           "                        archive is unpacked into a temporary folder removed when the run ends\n"
           "  --strict              fail (exit status 1) on any warning: a sample that could not be\n"
           "                        loaded, a note that reached no pad, a file without notes\n"
           "  --help                print this help and exit\n"
           "  --version             print the version and exit";
}

juce::String RenderArguments::version()
{
    // The two literals are joined at compile time, so the macro has to expand to a string literal.
    return "kovalto-render " JucePlugin_VersionString;
}

RenderArguments::Parsed RenderArguments::parse (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    Parsed parsed;
    auto& s = parsed.settings;

    // Returns a copy of `parsed` with the message set, so a branch can report and leave parse() in
    // one statement.
    auto fail = [&parsed] (const juce::String& message) {
        parsed.error = message;
        return parsed;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];

        // Returns at once, without the checks for required options, so "--help" alone is valid.
        // Arguments before it have already been judged: "--rate abc --help" reports the rate,
        // while "--help --rate abc" prints the help.
        if (option == "--help" || option == "-h")
        {
            parsed.helpRequested = true;
            return parsed;
        }

        if (option == "--version")
        {
            parsed.versionRequested = true;
            return parsed;
        }

        // Options without a value. The conditional below selects the settings field itself, not a
        // copy, and its last branch stands for --stream, so a new flag needs both a test here and
        // a branch there.
        if (option == "--stems" || option == "--strict" || option == "--install" || option == "--stream")
        {
            (option == "--stems" ? s.stems : option == "--strict" ? s.strict : option == "--install" ? s.install : s.stream) = true;
            continue;
        }

        // Has to list the same options as the chain of branches below: one named only here would
        // have its value consumed and ignored, and one named only there would be reported as
        // unknown.
        static const juce::StringArray withValue { "--midi", "--out", "--kit", "--folder", "--rate", "--block", "--tail", "--bit-depth",
                                                   "--max-length" };
        if (! withValue.contains (option))
            return fail ("unknown option '" + option + "'");

        if (i + 1 >= arguments.size())
            return fail (option + " needs a value");

        // Steps past the value so that the loop does not read it as an option. When an option is
        // repeated, the later value replaces the earlier one.
        const auto& value = arguments[++i];

        // getChildFile() returns an absolute path unchanged and resolves a relative one against
        // the working directory.
        if (option == "--midi")
            s.midiFile = workingDirectory.getChildFile (value);
        else if (option == "--out")
            s.outputFile = workingDirectory.getChildFile (value);
        else if (option == "--kit")
            s.kitFile = workingDirectory.getChildFile (value);
        else if (option == "--folder")
            s.kitFolder = workingDirectory.getChildFile (value);
        else if (option == "--rate")
        {
            // The value is parsed straight into the settings and then tested, with both limits
            // allowed: 8000 and 384000 pass, 7999 fails.
            if (! parseNumber (value, s.sampleRate) || s.sampleRate < minSampleRate || s.sampleRate > maxSampleRate)
                return fail ("--rate must be a sample rate from 8000 to 384000 Hz, not '" + value + "'");
        }
        else if (option == "--block")
        {
            if (! parseWholeNumber (value, s.blockSize) || s.blockSize < 1 || s.blockSize > maxBlockSize)
                return fail ("--block must be a whole number of samples from 1 to 65536, not '" + value + "'");
        }
        else if (option == "--tail")
        {
            // Parsed into a local because `tailSeconds` can also be unset: 0 asks for no tail at
            // all, while unset lets the render ring out until it is quiet.
            double seconds = 0.0;
            if (! parseNumber (value, seconds) || seconds < 0.0 || seconds > maxTailSeconds)
                return fail ("--tail must be from 0 to 600 seconds, not '" + value + "'");
            s.tailSeconds = seconds;
        }
        else if (option == "--max-length")
        {
            // The upper limit is 7 * 24 * 3600 = 604800 seconds, one week.
            if (! parseNumber (value, s.maxLengthSeconds) || s.maxLengthSeconds < 1.0 || s.maxLengthSeconds > maxLengthLimitSeconds)
                return fail ("--max-length must be from 1 to 604800 seconds, not '" + value + "'");
        }
        else if (option == "--bit-depth")
        {
            if (! parseWholeNumber (value, s.bitDepth) || (s.bitDepth != 16 && s.bitDepth != 24 && s.bitDepth != 32))
                return fail ("--bit-depth must be 16, 24 or 32, not '" + value + "'");
        }
    }

    // A default-constructed File marks an option that was not given.
    if (s.midiFile == juce::File())
        return fail ("--midi FILE.mid is required");
    if (s.outputFile == juce::File())
        return fail ("--out FILE.wav is required");
    // Giving neither is valid and selects the factory kit in RenderKit::load.
    if (s.kitFile != juce::File() && s.kitFolder != juce::File())
        return fail ("use either --kit or --folder, not both");

    return parsed;
}
