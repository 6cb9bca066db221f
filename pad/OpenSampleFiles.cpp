/*
 * Lends out audio file readers and keeps the returned ones for the next stream of the same audio.
 * A borrow moves a reader out of the kept list or opens the file anew, and giveBack puts it in
 * again, so a reader in the list is always idle. Nothing here locks, so calls must not overlap.
 */
#include "OpenSampleFiles.h"

#include "fileaccess/RegularFile.h"

#include <algorithm>

OpenSampleFiles::OpenSampleFiles()
{
    formats.registerBasicFormats();
}

OpenSampleFiles::~OpenSampleFiles() = default;

std::unique_ptr<juce::AudioFormatReader> OpenSampleFiles::borrow (const LoadedSample& sample)
{
    // Samples sharing audio resolve to one owner, so a reader returned for one serves the others.
    const auto& owner = sample.audioOwner();

    // A file written, replaced or deleted since the load is not the sample any more, open or not.
    if (owner.stamp.isKnown() && FileStamp::of (owner.file) != owner.stamp)
    {
        forget (owner);
        return nullptr;
    }

    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->sample.get() == &owner)
        {
            // Moved out first, because erasing the entry would destroy the reader.
            auto reader = std::move (it->reader);
            kept.erase (it);
            return reader;
        }

    return open (owner);
}

std::unique_ptr<juce::AudioFormatReader> OpenSampleFiles::open (const LoadedSample& sample)
{
    auto stream = RegularFile::open (sample.file, RegularFile::Kind::sample).stream;
    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        return nullptr;

    // The file as the sample was made from it.
    const auto file = sample.decodedFile();
    // Extra length is accepted; a shorter file would lack frames the sample counts on.
    if (reader->sampleRate != file.sampleRate || (int) reader->numChannels != file.channels || reader->lengthInSamples < file.frames)
        return nullptr;

    return reader;
}

void OpenSampleFiles::giveBack (const LoadedSample& sample, std::unique_ptr<juce::AudioFormatReader> reader)
{
    if (reader == nullptr)
        return;

    kept.push_back ({ &const_cast<LoadedSample&> (sample.audioOwner()), std::move (reader), ++uses });

    // Lent readers are not counted. A 257th entry evicts the lowest lastUsed, never the one just
    // added, whose number is highest.
    if ((int) kept.size() > maxOpen)
        kept.erase (std::min_element (kept.begin(), kept.end(), [] (const Kept& a, const Kept& b) { return a.lastUsed < b.lastUsed; }));
}

void OpenSampleFiles::forget (const LoadedSample& sample)
{
    kept.erase (std::remove_if (kept.begin(), kept.end(), [&sample] (const Kept& k) { return k.sample.get() == &sample; }), kept.end());
}

void OpenSampleFiles::closeUnused()
{
    kept.erase (std::remove_if (kept.begin(), kept.end(), [] (const Kept& k) { return k.sample->getReferenceCount() == 1; }), kept.end());
}
