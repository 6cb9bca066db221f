/*
 * Resolves DIR against the working directory, runs the generator on it and reports the outcome.
 * The exit code is 0 when the kit was written, 1 when generation failed and 2 when the arguments
 * were wrong.
 */
#include "FactoryKitGenerator.h"

#include <juce_events/juce_events.h>

#include <iostream>

// kovalto-factory-kit --out DIR: synthesizes the factory kit into DIR (run by the build).
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc != 3 || juce::String (argv[1]) != "--out")
    {
        std::cerr << "usage: kovalto-factory-kit --out DIR" << std::endl;
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    const auto result = FactoryKitGenerator::generate (folder);

    if (result.failed())
    {
        std::cerr << "kovalto-factory-kit: " << result.getErrorMessage() << std::endl;
        return 1;
    }

    std::cout << "kovalto-factory-kit: wrote " << folder.getFullPathName() << std::endl;
    return 0;
}
