#pragma once

#include "StreamSource.h"
#include "LoadedSample.h"

#include <memory>

struct soxr;

// A streamed sample's file read from a frame on, on the disk reader's thread, as the load would
// have decoded it. At the file's own rate the reader seeks there and reads (WAV and AIFF
// directly; FLAC and Ogg Vorbis through their decoders' seeking). At another rate the file is
// converted from its start with the converter the load uses, and what comes before the frame is
// passed over: a conversion begun part-way would not give the same frames, and the held part a
// hit starts from is only a fraction of a second.
class StreamedFileSource : public StreamSource
{
public:
    // Null when the file cannot be opened or no longer has the rate, channels and length the
    // sample was made from.
    static std::unique_ptr<StreamSource> open (const LoadedSample& sample, std::int64_t from);

    ~StreamedFileSource() override;

    int read (float* left, float* right, int frames) override;

private:
    StreamedFileSource() = default;

    int readFile (juce::AudioBuffer<float>& into, int frames); // frames of the file at its own rate
    int convert (float* left, float* right, int frames);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> piece, converted; // the file's frames read ahead; one read's output
    juce::int64 fileFrame = 0, fileFrames = 0;
    soxr* resampler = nullptr;
    std::int64_t outputFrame = 0, skipTo = 0, outputFrames = 0; // at the host's rate
    int pieceUsed = 0, pieceFilled = 0;
    bool inputDone = false;
};
