#include "FileFrameConverter.h"

#include "LoadedSample.h"
#include "StreamingResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
    // Frames of the lower rate started before the frame asked for: ten times the filter's reach.
    constexpr double leadInFrames = 1024.0;
    // File frames read (and converted) at a time: half the disk reader's chunk. Every stream at
    // another rate keeps two such buffers, beside its converter's own 300 kB.
    constexpr int pieceFrames = 2048;

    bool wholeHertz (double rate) noexcept { return rate == std::floor (rate) && rate > 0.0 && rate <= 1.0e6; }
}

std::int64_t FileFrameConverter::firstFileFrameFor (double fileRate, double toRate, std::int64_t firstFrame) noexcept
{
    if (! wholeHertz (fileRate) || ! wholeHertz (toRate))
        return 0;

    // A whole number of periods of both rates: `period` file frames give `period * toRate / fileRate` frames exactly.
    const auto from = (std::int64_t) fileRate, to = (std::int64_t) toRate;
    const auto period = from / std::gcd (from, to);
    const auto leadIn = leadInFrames * std::max (1.0, fileRate / toRate);
    const auto wanted = (double) firstFrame * fileRate / toRate - leadIn;
    return wanted <= 0.0 ? 0 : (std::int64_t) std::floor (wanted / (double) period) * period;
}

FileFrameConverter::FileFrameConverter (juce::AudioFormatReader& fileReader, std::int64_t frames, double toRate, std::int64_t firstFrame)
    : reader (fileReader), fileFrames (frames),
      outputFrames ((std::int64_t) StreamingResampler::convertedLength ((size_t) frames, fileReader.sampleRate, toRate))
{
    const int channels = (int) reader.numChannels;
    piece.setSize (channels, pieceFrames);
    converted.setSize (channels, pieceFrames);

    fileFrame = std::min (frames, firstFileFrameFor (reader.sampleRate, toRate, firstFrame));
    outputFrame = fileFrame > 0 ? fileFrame * (std::int64_t) toRate / (std::int64_t) reader.sampleRate : 0; // exact: see above
    skipTo = std::max (outputFrame, firstFrame);

    if (StreamingResampler::converts (reader.sampleRate, toRate) && channels > 0)
        resampler = StreamingResampler::createHighQuality (channels, reader.sampleRate, toRate);
}

FileFrameConverter::~FileFrameConverter()
{
    if (resampler != nullptr)
        soxr_delete (resampler);
}

int FileFrameConverter::readFile()
{
    const int n = (int) std::min<std::int64_t> (piece.getNumSamples(), fileFrames - fileFrame);
    if (n <= 0)
        return 0;

    piece.clear(); // frames the reader cannot deliver stay silent, as in a whole read
    if (! reader.read (&piece, 0, n, fileFrame, true, true))
        failedReads = true;
    if (reader.usesFloatingPointData)
        LoadedSample::makeSampleValuesPlayable (piece, n);

    fileFrame += n;
    return n;
}

int FileFrameConverter::read (juce::AudioBuffer<float>& into, int at, int frames)
{
    if (resampler == nullptr)
        return -1;

    const int channels = piece.getNumChannels();
    int delivered = 0;

    while (delivered < frames && outputFrame < outputFrames)
    {
        if (pieceUsed == pieceFilled && ! inputDone)
        {
            const int n = readFile();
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

        // Never more than the frames still to pass over and deliver, so nothing is converted twice.
        const auto want = (size_t) std::min<std::int64_t> ({ (std::int64_t) converted.getNumSamples(),
                                                            std::max<std::int64_t> (skipTo - outputFrame, 0) + frames - delivered,
                                                            outputFrames - outputFrame });
        size_t taken = 0, written = 0;
        const bool failed = inputDone ? soxr_process (resampler, nullptr, 0, nullptr, outs, want, &written) != nullptr
                                      : soxr_process (resampler, in, (size_t) (pieceFilled - pieceUsed), &taken, outs, want, &written) != nullptr;
        if (failed)
            return -1;
        if (! inputDone && taken == 0 && written == 0)
            break; // stuck: nothing more comes
        pieceUsed += (int) taken;

        const auto skip = (int) std::clamp<std::int64_t> (skipTo - outputFrame, 0, (std::int64_t) written);
        const int keep = (int) written - skip;
        for (int c = 0; c < into.getNumChannels(); ++c)
            into.copyFrom (c, at + delivered, converted, std::min (c, channels - 1), skip, keep);
        delivered += keep;
        outputFrame += (std::int64_t) written;

        if (inputDone && written == 0)
        {
            // Flushed a frame or so short of the length: those frames are silent in a whole conversion too.
            const int pad = (int) std::clamp<std::int64_t> (outputFrames - std::max (outputFrame, skipTo), 0, frames - delivered);
            for (int c = 0; c < into.getNumChannels(); ++c)
                into.clear (c, at + delivered, pad);
            delivered += pad;
            outputFrame = outputFrames;
        }
    }

    return delivered;
}
