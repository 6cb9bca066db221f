#include "LoadedSample.h"

#include "AudioFingerprint.h"
#include "FileFrameConverter.h"
#include "fileaccess/ChunkSizeCheck.h"
#include "StreamingResampler.h"

#include "fileaccess/ReadCancellation.h"
#include "fileaccess/RegularFile.h"
#include "fileaccess/VorbisHeaderCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace
{
    // Wider frames than this made JUCE's WAV and AIFF readers loop for ever; no drum sample needs
    // more channels.
    constexpr int maxChannels = 64;

    // No FLAC or Ogg Vorbis stream packs more frames into one byte of file than this (silence in
    // the largest blocks comes to a few thousand), and no MP3 frame more than this.
    constexpr juce::int64 maxFramesPerByteCompressed = 8192;
    constexpr juce::int64 maxFramesPerByteMp3 = 64;

    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        const auto format = reader.getFormatName();
        return format.startsWithIgnoreCase ("WAV") || format.startsWithIgnoreCase ("AIFF");
    }

    // A sparse file reads its holes as zeros without storing them: one claiming gigabytes of
    // audio while holding almost nothing would be decoded into gigabytes of silence. Real samples
    // are stored whole; a compressing file system may keep one in fewer blocks, but not in an
    // eighth of them when it is this large.
    bool holdsFarLessThanItsLength (RegularFileStream& file)
    {
        constexpr juce::int64 sparseCheckFrom = 16 * 1024 * 1024;
        return file.getTotalLength() > sparseCheckFrom && file.storedBytes() * 8 < file.getTotalLength();
    }

    // A damaged header may claim far more frames than the file can hold; believing it would
    // allocate gigabytes of silence. Uncompressed data holds exactly its bytes; compressed data is
    // bounded by the densest its format can be.
    // fileBytes < 0: the size is not known.
    juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
    {
        if (fileBytes < 0)
            return reader.lengthInSamples;

        if (isUncompressed (reader))
        {
            const auto bytesPerFrame = juce::jmax ((juce::int64) 1, (juce::int64) reader.numChannels * reader.bitsPerSample / 8);
            return juce::jmin (reader.lengthInSamples, fileBytes / bytesPerFrame);
        }

        const auto perByte = reader.getFormatName().containsIgnoreCase ("MP3") ? maxFramesPerByteMp3 : maxFramesPerByteCompressed;
        return juce::jmin (reader.lengthInSamples, fileBytes * perByte);
    }

    // JUCE's readers open some files they cannot decode (odd bit depths read as silence) or
    // cannot decode safely (enormous frames).
    bool canDecode (const juce::AudioFormatReader& reader)
    {
        if (reader.numChannels == 0 || reader.numChannels > (unsigned int) maxChannels)
            return false;

        if (! std::isfinite (reader.sampleRate) || reader.sampleRate <= 0.0)
            return false;

        if (isUncompressed (reader))
        {
            // A float flag on anything but 32-bit data makes the reader hand out integers as
            // float bit patterns.
            if (reader.usesFloatingPointData)
                return reader.bitsPerSample == 32;

            return reader.bitsPerSample == 8 || reader.bitsPerSample == 16 || reader.bitsPerSample == 24
                || reader.bitsPerSample == 32;
        }

        return true;
    }

    // JUCE's FLAC reader takes every stream header its decoder meets, also one it finds part-way
    // through while resynchronising: the samples before and after it do not belong together.
    bool streamChanged (const juce::AudioFormatReader& reader, double rate, int channels, unsigned int bits)
    {
        return reader.sampleRate != rate || reader.numChannels != (unsigned int) channels || reader.bitsPerSample != bits;
    }

    // Float files may go beyond full scale, but not by this much: larger values are damage, and
    // a gain stage downstream would turn them into Inf.
    constexpr float maxSampleMagnitude = 1000.0f; // +60 dBFS
}

// A single NaN or Inf in a sample would silence (or blow up) the whole mix downstream.
void LoadedSample::makeSampleValuesPlayable (juce::AudioBuffer<float>& buffer, int frames)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < frames; ++i)
        {
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
            else
                data[i] = juce::jlimit (-maxSampleMagnitude, maxSampleMagnitude, data[i]);
        }
    }
}

LoadedSample::StreamOpener LoadedSample::openSample (const juce::File& file)
{
    return [file]() -> std::unique_ptr<juce::InputStream> { return RegularFile::open (file, RegularFile::Kind::sample).stream; };
}

LoadedSample::Ptr LoadedSample::decode (const juce::File& file, juce::AudioFormatManager& formatManager, double rate,
                                        const HeldPart& part)
{
    // Taken before reading: a file changed while it is read gets a newer stamp, so it is read again next time.
    const auto stampBeforeReading = FileStamp::of (file);
    auto in = RegularFile::open (file, RegularFile::Kind::sample).stream;

    if (in == nullptr || holdsFarLessThanItsLength (*in))
        return nullptr;

    juce::BufferedInputStream buffered (*in, 64 * 1024);
    auto sample = decodeChecked (buffered, openSample (file), file, formatManager, rate, part);

    // A cancelled read ends the file early: what came before it is not the sample.
    if (sample == nullptr || ReadCancellation::stopRequested())
        return nullptr;

    sample->stamp = stampBeforeReading;
    return sample;
}

std::int64_t LoadedSample::bytesToDecode (const juce::File& file, juce::AudioFormatManager& formatManager, double rate,
                                          const HeldPart& part)
{
    auto in = RegularFile::open (file, RegularFile::Kind::sample).stream;

    if (in == nullptr || holdsFarLessThanItsLength (*in))
        return 0;

    const auto fileBytes = in->getTotalLength();
    juce::BufferedInputStream buffered (*in, 64 * 1024);
    const auto reader = openChecked (buffered, openSample (file), file, formatManager);
    return reader != nullptr ? bytesOfDecoded (*reader, fileBytes, rate, streamsExactly (file) ? part : HeldPart {}) : 0;
}

std::int64_t LoadedSample::bytesOfDecoded (const juce::AudioFormatReader& reader, juce::int64 fileBytes, double rate,
                                           const HeldPart& part)
{
    if (! canDecode (reader))
        return 0;

    if (const auto held = heldRange (reader.sampleRate, rate, framesTheFileCanHold (reader, fileBytes), part))
        return (std::int64_t) held->frames * (std::int64_t) reader.numChannels * (std::int64_t) sizeof (float);

    auto frames = (double) framesTheFileCanHold (reader, fileBytes);
    if (StreamingResampler::converts (reader.sampleRate, rate))
        frames = std::ceil (frames * rate / reader.sampleRate);

    return (std::int64_t) frames * (std::int64_t) reader.numChannels * (std::int64_t) sizeof (float);
}

LoadedSample::Ptr LoadedSample::sharingAudio()
{
    auto& owner = audioOwner();
    Ptr shared (new LoadedSample());
    shared->buffer.setDataToReferTo (owner.buffer.getArrayOfWritePointers(), owner.buffer.getNumChannels(),
                                     owner.buffer.getNumSamples());
    shared->sampleRate = owner.sampleRate;
    shared->file = owner.file;
    shared->stamp = owner.stamp;
    shared->convertedFrom = owner.convertedFrom;
    shared->streamedFrames = owner.streamedFrames;
    shared->heldFrom = owner.heldFrom;
    shared->heldForStart = owner.heldForStart;
    shared->streamedFile = owner.streamedFile;
    shared->takePlayingFrom (*this);
    shared->sharedAudio = &owner;
    return shared;
}

std::int64_t LoadedSample::bytesHeld() const noexcept
{
    return (std::int64_t) buffer.getNumChannels() * buffer.getNumSamples() * (std::int64_t) sizeof (float);
}

LoadedSample::Ptr LoadedSample::decode (const void* data, size_t size, const juce::File& file,
                                        juce::AudioFormatManager& formatManager, double rate, const HeldPart& part)
{
    juce::MemoryInputStream in (data, size, false);
    const auto open = [data, size]() -> std::unique_ptr<juce::InputStream> {
        return std::make_unique<juce::MemoryInputStream> (data, size, false);
    };
    return decodeChecked (in, open, file, formatManager, rate, part);
}

LoadedSample::Ptr LoadedSample::decodeChecked (juce::InputStream& bytes, const StreamOpener& open, const juce::File& file,
                                               juce::AudioFormatManager& formatManager, double rate, const HeldPart& part)
{
    const auto fileBytes = bytes.getTotalLength();
    const auto reader = openChecked (bytes, open, file, formatManager);
    return reader != nullptr ? decodeWhole (*reader, file, fileBytes, rate, streamsExactly (file) ? part : HeldPart {}) : nullptr;
}

std::unique_ptr<juce::AudioFormatReader> LoadedSample::openChecked (juce::InputStream& bytes, const StreamOpener& open,
                                                                    const juce::File& file, juce::AudioFormatManager& formatManager)
{
    // Both look at the bytes, not the file name: a file may carry any extension.
    if (! ChunkSizeCheck::chunksFitIn (bytes) || ! bytes.setPosition (0) || ! VorbisHeaderCheck::headersAreSound (bytes))
        return nullptr;

    // As the format manager opens a file: each reader that claims the name, in order, until one opens it.
    for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
    {
        auto* format = formatManager.getKnownFormat (i);

        if (! format->canHandleFile (file))
            continue;

        auto stream = open();
        if (stream == nullptr)
            return nullptr;

        if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (stream.release(), true) })
            return reader;
    }

    // A file whose name does not tell its format (kits ship AIFF files named .wav): the reader its
    // first bytes name has a go. Only that one: some readers never return on bytes not theirs.
    auto* format = formatNamedByMagic (open, formatManager);

    if (format == nullptr || format->canHandleFile (file))
        return nullptr; // the file's own reader has refused it already

    if (auto stream = open())
        return std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (stream.release(), true));

    return nullptr;
}

juce::AudioFormat* LoadedSample::formatNamedByMagic (const StreamOpener& open, juce::AudioFormatManager& formatManager)
{
    char magic[4] = {};
    const auto stream = open();

    if (stream == nullptr || stream->read (magic, 4) != 4)
        return nullptr;

    const auto is = [&magic] (const char* tag) { return std::memcmp (magic, tag, 4) == 0; };
    // Only the two uncompressed formats, which kits mix up: a compressed stream can claim far
    // more frames than its bytes, and those files are checked by their own names' rules only.
    const char* extension = is ("FORM") ? ".aiff"
                          : is ("RIFF") || is ("RF64") ? ".wav"
                                                       : nullptr;
    return extension != nullptr ? formatManager.findFormatForFileExtension (extension) : nullptr;
}
LoadedSample::Ptr LoadedSample::fromReader (juce::AudioFormatReader& reader, const juce::File& file)
{
    return decodeWhole (reader, file, file.existsAsFile() ? file.getSize() : -1, 0.0);
}

LoadedSample::Ptr LoadedSample::decodeWhole (juce::AudioFormatReader& reader, const juce::File& file, juce::int64 fileBytes,
                                             double rate, const HeldPart& part)
{
    if (! canDecode (reader))
        return nullptr;

    const auto frames = framesTheFileCanHold (reader, fileBytes);
    const auto channels = (int) reader.numChannels;

    if (frames <= 0 || frames > std::numeric_limits<int>::max())
        return nullptr;

    if (const auto held = heldRange (reader.sampleRate, rate, frames, part))
        return decodeHeld (reader, file, (int) frames, *held, part);

    if (StreamingResampler::converts (reader.sampleRate, rate))
        return decodeConverted (reader, file, (int) frames, rate);

    Ptr sample (new LoadedSample());

    try
    {
        // Zeroed by the allocator (calloc), where frames the reader cannot deliver stay silent;
        // fresh pages come zeroed from the system, so this costs no extra pass over the memory.
        sample->buffer.setSize (channels, (int) frames, false, true);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    const auto fileRate = reader.sampleRate;
    const auto bits = reader.bitsPerSample;
    reader.read (&sample->buffer, 0, (int) frames, 0, true, true);

    if (streamChanged (reader, fileRate, channels, bits))
        return nullptr;

    // Only floating-point data can carry such values: integer samples convert to -1..1.
    if (reader.usesFloatingPointData)
        makeSampleValuesPlayable (sample->buffer, (int) frames);

    sample->sampleRate = reader.sampleRate;
    sample->file = file;
    return sample;
}

LoadedSample::Ptr LoadedSample::decodeConverted (juce::AudioFormatReader& reader, const juce::File& file, int frames, double rate)
{
    const auto fileRate = reader.sampleRate;
    const auto bits = reader.bitsPerSample;
    const auto channels = (int) reader.numChannels;
    juce::AudioBuffer<float> piece;
    std::optional<StreamingResampler> resampler;

    try
    {
        piece.setSize (channels, juce::jmin (frames, (int) StreamingResampler::largestPiece));
        resampler.emplace (channels, fileRate, rate, (size_t) frames);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    AudioFingerprint fingerprint (channels);

    for (int start = 0; start < frames; start += piece.getNumSamples())
    {
        const int length = juce::jmin (frames - start, piece.getNumSamples());
        piece.clear(); // frames the reader cannot deliver stay silent, as in a whole read
        reader.read (&piece, 0, length, start, true, true);

        if (reader.usesFloatingPointData)
            makeSampleValuesPlayable (piece, length);

        fingerprint.add (piece.getArrayOfReadPointers(), length);
        resampler->push (piece.getArrayOfReadPointers(), (size_t) length);
    }

    if (streamChanged (reader, fileRate, channels, bits))
        return nullptr;

    Ptr sample (new LoadedSample());
    sample->buffer = resampler->finish();
    sample->sampleRate = rate;
    sample->file = file;
    sample->convertedFrom = { fileRate, channels, frames, fingerprint.value() };
    return sample;
}

bool LoadedSample::DecodedFile::operator== (const DecodedFile& other) const noexcept
{
    return sampleRate == other.sampleRate && channels == other.channels && frames == other.frames
        && fingerprint == other.fingerprint;
}

LoadedSample::DecodedFile LoadedSample::decodedFile() const
{
    if (isConverted())
        return convertedFrom;
    if (isStreamed())
        return streamedFile;

    return { sampleRate, buffer.getNumChannels(), getNumFrames(), AudioFingerprint::of (buffer) };
}

namespace
{
    double bufferFramesPerFileFrame (const LoadedSample& sample) noexcept
    {
        return sample.isConverted() ? sample.sampleRate / sample.convertedFrom.sampleRate : 1.0;
    }
}

double LoadedSample::playStart() const noexcept
{
    return std::min ((double) totalFrames(), std::floor (startFrame * bufferFramesPerFileFrame (*this)));
}

int LoadedSample::playEnd() const noexcept
{
    if (endFrame <= 0)
        return totalFrames();

    return (int) std::min ((double) totalFrames(), std::ceil (endFrame * bufferFramesPerFileFrame (*this)));
}

void LoadedSample::takePlayingFrom (const LoadedSample& other) noexcept
{
    gain = other.gain;
    pitchOffset = other.pitchOffset;
    startFrame = other.startFrame;
    endFrame = other.endFrame;
    sequenceLength = other.sequenceLength;
    sequencePosition = other.sequencePosition;
}

LoadedSample::Ptr LoadedSample::streamedCopy (const LoadedSample& whole, int heldFrames)
{
    if (whole.isStreamed() || whole.getNumFrames() == 0 || ! streamsExactly (whole.file))
        return nullptr;

    // The interpolator reads a few frames either side of the position, also before a hit's start.
    const int from = juce::jmax (0, (int) whole.playStart() - streamOverlap);
    const int held = heldFrames + streamOverlap;
    if (from + held >= whole.playEnd())
        return nullptr; // short enough to keep whole

    Ptr part (new LoadedSample());
    part->buffer.setSize (whole.buffer.getNumChannels(), held);
    for (int c = 0; c < whole.buffer.getNumChannels(); ++c)
        part->buffer.copyFrom (c, 0, whole.buffer, c, from, held);

    part->sampleRate = whole.sampleRate;
    part->file = whole.file;
    part->stamp = whole.stamp;
    part->convertedFrom = whole.convertedFrom;
    if (! whole.isConverted())
        part->streamedFile = whole.decodedFile();
    part->takePlayingFrom (whole);
    part->streamedFrames = whole.getNumFrames();
    part->heldFrom = from;
    part->heldForStart = whole.startFrame;
    return part;
}

bool LoadedSample::streamsExactly (const juce::File& file)
{
    return ! file.hasFileExtension ("mp3");
}

std::optional<LoadedSample::HeldRange> LoadedSample::heldRange (double fileRate, double rate, juce::int64 fileFrames,
                                                                const HeldPart& part)
{
    if (part.longerThanSeconds <= 0.0 || fileFrames <= 0)
        return std::nullopt;

    // As streamedCopy cuts a sample decoded whole: the same frames, from the same start.
    HeldRange range;
    const bool converts = StreamingResampler::converts (fileRate, rate);
    range.rate = converts ? rate : fileRate;
    const double perFileFrame = range.rate / fileRate;
    const auto total = (double) StreamingResampler::convertedLength ((size_t) fileFrames, fileRate, range.rate);
    if (total <= part.longerThanSeconds * range.rate || total > std::numeric_limits<int>::max())
        return std::nullopt;

    const auto playStart = std::min (total, std::floor (part.startFrame * perFileFrame));
    const auto playEnd = part.endFrame <= 0 ? total : std::min (total, std::ceil (part.endFrame * perFileFrame));
    range.total = (int) total;
    range.from = juce::jmax (0, (int) playStart - streamOverlap);
    range.frames = (int) std::ceil (part.seconds * range.rate) + streamOverlap;
    if (range.from + range.frames >= playEnd)
        return std::nullopt; // short enough to hold whole

    return range;
}

LoadedSample::Ptr LoadedSample::decodeHeld (juce::AudioFormatReader& reader, const juce::File& file, int frames,
                                            const HeldRange& range, const HeldPart& part)
{
    const auto fileRate = reader.sampleRate;
    const auto bits = reader.bitsPerSample;
    const auto channels = (int) reader.numChannels;
    const bool converts = range.rate != fileRate;
    Ptr sample (new LoadedSample());

    try
    {
        sample->buffer.setSize (channels, range.frames, false, true);

        if (converts)
        {
            FileFrameConverter converter (reader, frames, range.rate, range.from);
            if (! converter.isValid() || converter.read (sample->buffer, 0, range.frames) != range.frames)
                return nullptr;
        }
        else
        {
            reader.read (&sample->buffer, 0, range.frames, range.from, true, true);
            if (reader.usesFloatingPointData)
                makeSampleValuesPlayable (sample->buffer, range.frames);
        }
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    if (streamChanged (reader, fileRate, channels, bits))
        return nullptr;

    // Its file's audio is known by its stamp: hashing it would mean decoding it all.
    const DecodedFile decodedFile { fileRate, channels, frames, 0 };
    if (converts)
        sample->convertedFrom = decodedFile;
    else
        sample->streamedFile = decodedFile;

    sample->sampleRate = range.rate;
    sample->file = file;
    sample->streamedFrames = range.total;
    sample->heldFrom = range.from;
    sample->heldForStart = part.startFrame;
    return sample;
}

LoadedSample::Ptr LoadedSample::heldPartAt (const LoadedSample& sample, double rate, juce::AudioFormatManager& formatManager)
{
    if (! sample.isStreamed() || sample.file == juce::File())
        return nullptr;

    HeldPart part;
    part.longerThanSeconds = std::numeric_limits<double>::min(); // it streams already: only length decides
    part.seconds = sample.heldSeconds();
    part.startFrame = sample.heldForStart;
    auto again = decode (sample.file, formatManager, rate, part);

    const auto was = sample.decodedFile(), now = again != nullptr ? again->decodedFile() : DecodedFile();
    if (again == nullptr || ! again->isStreamed() || now.sampleRate != was.sampleRate || now.channels != was.channels
        || now.frames != was.frames || (sample.stamp.isKnown() && again->stamp != sample.stamp))
        return nullptr;

    again->takePlayingFrom (sample);
    return again;
}
