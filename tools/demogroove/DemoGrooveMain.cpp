/*
 * Reads the options, builds the groove and writes it to a temporary file that replaces the target
 * only after a complete write, so a failed write leaves an existing file as it was. The exit code
 * is 2 for bad usage and 1 for a failed write.
 */
#include "DemoGroove.h"

#include <iostream>

// kovalto-demo-groove --out FILE.mid [--bars N | --minutes M]: writes the demo groove.
int main (int argc, char** argv)
{
    juce::File out;
    int bars = 8;

    // Options are read in pairs; a lone last argument is skipped here and makes argc even, which
    // is rejected below.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);

        if (option == "--out")
            out = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--bars")
            bars = value.getIntValue();
        else if (option == "--minutes")
            bars = DemoGroove::barsForMinutes (value.getDoubleValue());
        else
            bars = 0;
    }

    if (out == juce::File() || bars < 1 || argc % 2 == 0)
    {
        std::cerr << "usage: kovalto-demo-groove --out FILE.mid [--bars N | --minutes M]" << std::endl;
        return 2;
    }

    const auto file = DemoGroove::build (bars);
    juce::TemporaryFile temporary (out);

    {
        // The inner scope closes the stream before its file is moved over the target.
        juce::FileOutputStream stream (temporary.getFile());
        // The stream buffers its data, so an error may show only after the flush.
        if (! stream.openedOk() || ! file.writeTo (stream, 1) || (stream.flush(), stream.getStatus().failed()))
        {
            std::cerr << "kovalto-demo-groove: cannot write " << out.getFullPathName() << std::endl;
            return 1;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        std::cerr << "kovalto-demo-groove: cannot write " << out.getFullPathName() << std::endl;
        return 1;
    }

    return 0;
}
