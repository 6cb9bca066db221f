#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

struct soxr;

// A file's frames brought to another rate, from any frame of the result on, the same frames (to
// within rounding, a few parts in ten million) as converting the file from its start gives.
// The converter's filter reaches about a hundred frames of the lower rate either side, and a
// conversion's frames fall on the same instants from any input frame a whole number of rate
// periods in: it starts that far before the frame asked for, on such a frame, and passes over
// what comes before. At rates that share no such period (not whole numbers of hertz) it starts
// from the file's start. Reading and conversion as LoadedSample::decode does them.
class FileFrameConverter
{
public:
    // `fileFrames` frames of `reader` (which must outlive this), converted to `toRate`, from
    // frame `firstFrame` of the result on. Throws std::bad_alloc without the memory for its buffers.
    FileFrameConverter (juce::AudioFormatReader& reader, std::int64_t fileFrames, double toRate, std::int64_t firstFrame);
    ~FileFrameConverter();

    // False when the rates cannot be converted.
    bool isValid() const noexcept { return resampler != nullptr; }

    // The next frames, at most `frames`, into every channel of `into` from frame `at`: how many
    // were written (all asked for but at the end), 0 at the end, -1 when the converter fails.
    // File frames the reader could not deliver are converted as silence, as a whole decode
    // leaves them; readFailed() tells whether there were any.
    int read (juce::AudioBuffer<float>& into, int at, int frames);
    bool readFailed() const noexcept { return failedReads; }

    // The length of the whole result.
    std::int64_t totalFrames() const noexcept { return outputFrames; }

    // The file frame a conversion to `toRate` starts from to give frame `firstFrame` on.
    static std::int64_t firstFileFrameFor (double fileRate, double toRate, std::int64_t firstFrame) noexcept;

private:
    int readFile(); // the next piece of the file into `piece`

    juce::AudioFormatReader& reader;
    soxr* resampler = nullptr;
    juce::AudioBuffer<float> piece, converted;
    std::int64_t fileFrame = 0, fileFrames = 0;
    std::int64_t outputFrame = 0, skipTo = 0, outputFrames = 0;
    int pieceUsed = 0, pieceFilled = 0;
    bool inputDone = false, failedReads = false;

    JUCE_DECLARE_NON_COPYABLE (FileFrameConverter)
};
