#include "SfzDiskFiles.h"

#include "fileaccess/RegularFile.h"

#include <cstring>

std::optional<juce::String> SfzDiskFiles::readText (const juce::File& file, juce::String& error) const
{
    const auto contents = RegularFile::readWhole (file, RegularFile::Kind::sfzText);
    if (! contents.succeeded())
    {
        error = contents.error;
        return std::nullopt;
    }

    // Text holds no zero bytes, except as the wide characters of UTF-16 (which begins with its
    // byte order mark): a zero would silently end the text there.
    const auto* data = static_cast<const char*> (contents.bytes.getData());
    const auto size = contents.bytes.getSize();
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                                     || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
    if (! utf16 && std::memchr (data, 0, size) != nullptr)
    {
        error = file.getFullPathName() + " is not text (it holds a zero byte)";
        return std::nullopt;
    }

    // createStringFromData honours byte order marks and reads anything else as UTF-8, falling
    // back to Latin-1 for text that is not valid UTF-8 (older kits were written that way).
    return juce::String::createStringFromData (contents.bytes.getData(), (int) contents.bytes.getSize());
}

bool SfzDiskFiles::exists (const juce::File& file) const
{
    return RegularFile::isRegular (file);
}
