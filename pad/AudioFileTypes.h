#pragma once

#include <juce_core/juce_core.h>

// The audio file extensions Kovalto accepts, lower case with the dot.
const juce::StringArray& audioFileExtensions();

// True when the file's extension, compared in lower case, is one of audioFileExtensions().
bool hasAudioFileExtension (const juce::File& file);
