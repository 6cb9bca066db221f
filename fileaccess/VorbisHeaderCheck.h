#pragma once

#include <juce_core/juce_core.h>

// libvorbis trusts parts of a Vorbis setup header that it should not: a codebook of dimension 0
// passes its header parser and then divides by zero when the first audio packet is decoded,
// which takes the whole host down. This check reads the three Vorbis header packets the way
// libogg and libvorbisfile find them (CRC-checked pages, the first Vorbis stream), checks the
// identification header and walks every codebook of the setup header, before JUCE's Ogg reader
// ever sees the file.
class VorbisHeaderCheck
{
public:
    // True for files that hold no Ogg Vorbis stream at all (nothing here for libvorbis to open);
    // false when the Vorbis headers are cut short, damaged or out of order.
    // The file's bytes, read from the stream's start.
    static bool headersAreSound (juce::InputStream& in);

    // The same, for the bytes of a file in memory.
    static bool headersAreSound (const void* data, size_t size);

    // The Ogg page checksum (CRC-32, polynomial 0x04c11db7, no reflection) of `size` bytes,
    // continuing from `crc`; a page's checksum is taken with its own checksum field zeroed.
    static juce::uint32 oggChecksum (const void* data, size_t size, juce::uint32 crc = 0);
};
