/*
 * Delivers a streamed sample's frames from a borrowed file reader, either directly or through a
 * converter when the sample was converted to another rate. open picks the path and sets the
 * starting frame, and each read continues where the last one stopped. Both paths fill piece first,
 * which is then copied to the two output channels. A failure is remembered, so that the destructor
 * does not give the reader back.
 */
#include "StreamedFileSource.h"

#include <algorithm>

namespace
{
    constexpr int largestRead = 8192;
}

// The reference keeps the sample alive until the destructor has used it to give the reader back.
StreamedFileSource::StreamedFileSource (const LoadedSample& played, OpenSampleFiles& openFiles,
                                        std::unique_ptr<juce::AudioFormatReader> fileReader)
    : sample (&const_cast<LoadedSample&> (played)), files (openFiles), reader (std::move (fileReader))
{
}

std::unique_ptr<StreamSource> StreamedFileSource::open (const LoadedSample& sample, std::int64_t from, OpenSampleFiles& files)
{
    auto reader = files.borrow (sample);
    if (reader == nullptr)
        return nullptr;

    // From here the source owns the reader, so the early returns below give it back through the
    // destructor.
    std::unique_ptr<StreamedFileSource> source (new StreamedFileSource (sample, files, std::move (reader)));
    const auto file = sample.decodedFile();
    source->fileFrames = file.frames;

    try
    {
        source->piece.setSize (file.channels, largestRead);
        if (sample.isConverted())
        {
            source->converter.emplace (*source->reader, (std::int64_t) file.frames, sample.sampleRate, from);
            if (! source->converter->isValid())
                return nullptr;
        }
        else
        {
            source->fileFrame = from;
        }
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    return source;
}

StreamedFileSource::~StreamedFileSource()
{
    converter.reset(); // it reads through the reader given back here
    if (! failed)
        files.giveBack (*sample, std::move (reader));
}

int StreamedFileSource::read (float* left, float* right, int frames)
{
    // piece holds no more than this, so a request for 20000 frames yields at most 8192 and the
    // caller has to ask again for the rest.
    frames = std::min (frames, largestRead);
    int n = 0;

    if (converter.has_value())
    {
        n = converter->read (piece, 0, frames);
        failed = n < 0 || converter->readFailed(); // the file is not what it was: the voice fades here
        if (failed)
            return -1;
    }
    else
    {
        // With 10000 frames in the file and 9000 read, a request for 4096 gives 1000, and the next
        // gives 0, the end.
        n = (int) std::clamp<std::int64_t> (fileFrames - fileFrame, 0, frames);
        if (n > 0)
        {
            piece.clear(); // frames the reader cannot deliver stay silent, as in a whole read
            failed = ! reader->read (&piece, 0, n, fileFrame, true, true);
            if (failed)
                return -1;
            if (reader->usesFloatingPointData)
                LoadedSample::makeSampleValuesPlayable (piece, n);
            fileFrame += n;
        }
    }

    if (n > 0)
    {
        std::copy_n (piece.getReadPointer (0), n, left);
        // A mono file has only channel 0, which then goes to both sides.
        std::copy_n (piece.getReadPointer (std::min (1, piece.getNumChannels() - 1)), n, right);
    }
    return n;
}
