/*
 * Matches a file's name, not its contents, against one fixed list of dotted, lower-case
 * extensions.
 */
#include "AudioFileTypes.h"

const juce::StringArray& audioFileExtensions()
{
    static const juce::StringArray extensions { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3" };
    return extensions;
}

bool hasAudioFileExtension (const juce::File& file)
{
    return audioFileExtensions().contains (file.getFileExtension().toLowerCase());
}
