#include "RenderArguments.h"

namespace
{
    bool parseNumber (const juce::String& text, double& value)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
            return false;

        value = trimmed.getDoubleValue();
        return std::isfinite (value);
    }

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
    return "usage: kovalto-render --midi FILE.mid --out FILE.wav [--kit FILE.drumkit|drumkit.xml|.h2drumkit|.sfz | --folder DIR] "
           "[--rate HZ] [--block N] [--stems] [--tail SECONDS] [--bit-depth 16|24|32]";
}

RenderArguments::Parsed RenderArguments::parse (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    Parsed parsed;
    auto& s = parsed.settings;

    auto fail = [&parsed] (const juce::String& message) {
        parsed.error = message;
        return parsed;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];

        if (option == "--help" || option == "-h")
        {
            parsed.helpRequested = true;
            return parsed;
        }

        if (option == "--stems")
        {
            s.stems = true;
            continue;
        }

        static const juce::StringArray withValue { "--midi", "--out", "--kit", "--folder", "--rate", "--block", "--tail", "--bit-depth" };
        if (! withValue.contains (option))
            return fail ("unknown option '" + option + "'");

        if (i + 1 >= arguments.size())
            return fail (option + " needs a value");

        const auto& value = arguments[++i];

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
            if (! parseNumber (value, s.tailSeconds) || s.tailSeconds < 0.0 || s.tailSeconds > maxTailSeconds)
                return fail ("--tail must be from 0 to 600 seconds, not '" + value + "'");
        }
        else if (option == "--bit-depth")
        {
            if (! parseWholeNumber (value, s.bitDepth) || (s.bitDepth != 16 && s.bitDepth != 24 && s.bitDepth != 32))
                return fail ("--bit-depth must be 16, 24 or 32, not '" + value + "'");
        }
    }

    if (s.midiFile == juce::File())
        return fail ("--midi FILE.mid is required");
    if (s.outputFile == juce::File())
        return fail ("--out FILE.wav is required");
    if (s.kitFile != juce::File() && s.kitFolder != juce::File())
        return fail ("use either --kit or --folder, not both");

    return parsed;
}
