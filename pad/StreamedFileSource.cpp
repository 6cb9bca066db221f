#include "StreamedFileSource.h"

#include "StreamingResampler.h"
#include "fileaccess/RegularFile.h"

#include <soxr.h>

#include <algorithm>

std::unique_ptr<StreamSource> StreamedFileSource::open (const LoadedSample& sample, std::int64_t from)
{
    auto stream = RegularFile::open (sample.file, RegularFile::Kind::sample).stream;
    if (stream == nullptr)
        return nullptr;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        return nullptr;

    const bool converted = sample.isConverted();
    const double fileRate = converted ? sample.convertedFrom.sampleRate : sample.sampleRate;
    const int channels = converted ? sample.convertedFrom.channels : sample.buffer.getNumChannels();
    const juce::int64 frames = converted ? sample.convertedFrom.frames : sample.streamedFrames;

    // A file changed since the load is not the sample any more.
    if (reader->sampleRate != fileRate || (int) reader->numChannels != channels || reader->lengthInSamples < frames)
        return nullptr;

    std::unique_ptr<StreamedFileSource> source (new StreamedFileSource());
    source->reader = std::move (reader);
    source->fileFrames = frames;
    source->piece.setSize (channels, (int) StreamingResampler::largestPiece);

    if (converted)
    {
        source->resampler = StreamingResampler::createHighQuality (channels, fileRate, sample.sampleRate);
        if (source->resampler == nullptr)
            return nullptr;
        source->outputFrames = (std::int64_t) StreamingResampler::convertedLength ((size_t) frames, fileRate, sample.sampleRate);
        source->skipTo = from;
    }
    else
    {
        source->fileFrame = from;
    }
    return source;
}

StreamedFileSource::~StreamedFileSource()
{
    if (resampler != nullptr)
        soxr_delete (resampler);
}

int StreamedFileSource::readFile (juce::AudioBuffer<float>& into, int frames)
{
    const int n = (int) std::min<juce::int64> (frames, fileFrames - fileFrame);
    if (n <= 0)
        return 0;

    into.clear(); // frames the reader cannot deliver stay silent, as in a whole read
    if (! reader->read (&into, 0, n, fileFrame, true, true))
        return -1;
    if (reader->usesFloatingPointData)
        LoadedSample::makeSampleValuesPlayable (into, n);

    fileFrame += n;
    return n;
}

int StreamedFileSource::read (float* left, float* right, int frames)
{
    if (resampler != nullptr)
        return convert (left, right, frames);

    const int n = readFile (piece, std::min (frames, piece.getNumSamples()));
    if (n > 0)
    {
        std::copy_n (piece.getReadPointer (0), n, left);
        std::copy_n (piece.getReadPointer (std::min (1, piece.getNumChannels() - 1)), n, right);
    }
    return n;
}

int StreamedFileSource::convert (float* left, float* right, int frames)
{
    const int channels = piece.getNumChannels();
    converted.setSize (channels, frames, false, false, true);
    int delivered = 0;

    while (delivered < frames && outputFrame < outputFrames)
    {
        if (pieceUsed == pieceFilled && ! inputDone)
        {
            const int n = readFile (piece, piece.getNumSamples());
            if (n < 0)
                return -1;
            pieceUsed = 0;
            pieceFilled = n;
            inputDone = n == 0;
        }

        const float* in[64] {};
        float* outs[64] {};
        for (int c = 0; c < channels; ++c)
        {
            in[c] = piece.getReadPointer (c) + pieceUsed;
            outs[c] = converted.getWritePointer (c);
        }

        const auto want = (size_t) std::min<std::int64_t> (frames - delivered, outputFrames - outputFrame);
        size_t taken = 0, written = 0;
        const bool failed = inputDone ? soxr_process (resampler, nullptr, 0, nullptr, outs, want, &written) != nullptr
                                      : soxr_process (resampler, in, (size_t) (pieceFilled - pieceUsed), &taken, outs, want, &written) != nullptr;
        if (failed)
            return -1;
        pieceUsed += (int) taken;

        // Frames before the stream's first are passed over.
        const auto skip = (size_t) std::clamp<std::int64_t> (skipTo - outputFrame, 0, (std::int64_t) written);
        const auto keep = written - skip;
        std::copy_n (outs[0] + skip, keep, left + delivered);
        std::copy_n (outs[std::min (1, channels - 1)] + skip, keep, right + delivered);
        delivered += (int) keep;
        outputFrame += (std::int64_t) written;

        if (inputDone && written == 0)
        {
            // Flushed a frame or so short of the length: those frames are silent in a whole conversion too.
            const int pad = (int) std::min<std::int64_t> (frames - delivered, outputFrames - std::max (outputFrame, skipTo));
            std::fill_n (left + delivered, std::max (0, pad), 0.0f);
            std::fill_n (right + delivered, std::max (0, pad), 0.0f);
            delivered += std::max (0, pad);
            outputFrame = outputFrames;
        }
    }

    return delivered;
}
