#pragma once

#include "FileFrameConverter.h"
#include "OpenSampleFiles.h"
#include "StreamSource.h"

#include <memory>
#include <optional>

// A streamed sample's file read from a frame on, on the disk reader's thread, as the load would
// have decoded it: at the file's own rate by seeking there (WAV and AIFF directly; FLAC and Ogg
// Vorbis through their decoders' seeking), at another rate through a FileFrameConverter, which
// gives the frames a conversion of the whole file gives. The file is borrowed from the reader's
// open files and given back at the end.
class StreamedFileSource : public StreamSource
{
public:
    // Null when the file cannot be opened, or is no longer what the sample was made from.
    static std::unique_ptr<StreamSource> open (const LoadedSample& sample, std::int64_t from, OpenSampleFiles& files);

    ~StreamedFileSource() override;

    int read (float* left, float* right, int frames) override;

private:
    StreamedFileSource (const LoadedSample& sample, OpenSampleFiles& files, std::unique_ptr<juce::AudioFormatReader> reader);

    LoadedSample::Ptr sample;
    OpenSampleFiles& files;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::optional<FileFrameConverter> converter;
    juce::AudioBuffer<float> piece; // one read's frames, before they go to the two channels
    std::int64_t fileFrame = 0, fileFrames = 0;
    bool failed = false; // a reader that failed is not lent again
};
