/*
 * Passes the arguments, without the program name, to RenderCommand and exits with its result.
 */
#include "InterruptCleanup.h"
#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    InterruptCleanup::install();
    // Stays in scope until main returns, so JUCE is initialised throughout the run.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return RenderCommand::run (arguments, juce::File::getCurrentWorkingDirectory(),
                               juce::File::getSpecialLocation (juce::File::currentExecutableFile), std::cout, std::cerr);
}
