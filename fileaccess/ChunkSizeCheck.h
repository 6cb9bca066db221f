#pragma once

#include <juce_core/juce_core.h>

// WAV and AIFF files are lists of chunks, each with a stated size. JUCE's readers allocate some
// metadata chunks at their stated size before reading them, so a damaged size asks for up to
// 4 GB. This check walks the chunk list and refuses a file whose metadata chunk claims more
// bytes than the file holds, an AIFF marker or comment list whose count claims more entries
// than its chunk holds, an AIFF category chunk whose tags JUCE's reader would read past, or a
// WAV iXML or axml chunk whose XML SafeXmlParser would refuse. The
// audio data chunk may be cut short (the readers cope with that).
class ChunkSizeCheck
{
public:
    // The file's bytes, read from the stream's start. True for files that are not RIFF, RF64 or
    // IFF (FORM) files at all.
    static bool chunksFitIn (juce::InputStream& in);
};
