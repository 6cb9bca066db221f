#pragma once

#include "FileStamp.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <optional>

// How a load holds a long sample: only the part its hits start from, the rest streamed from its
// file as voices play it (a DiskStreamer).
struct SampleHeldPart
{
    double longerThanSeconds = 0.0;   // samples up to this long are held whole; 0: every one is
    double seconds = 0.0;             // the part held, at the rate the sample is brought to
    int startFrame = 0, endFrame = 0; // the playing range (frames of the file) of every way it is played
};

// One audio file decoded whole into memory. Immutable once built; shared by reference count so
// that the editor can keep drawing a sample the pad has already replaced.
class LoadedSample : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<LoadedSample>;

    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    juce::File file;
    FileStamp stamp;          // the file as it was when it was read (unknown for audio made in memory)
    float gain = 1.0f;        // linear: the kit's own level for this sample
    float pitchOffset = 0.0f; // semitones: the kit's own tuning for this sample
    int startFrame = 0;       // the kit's playing range, in frames of the file; endFrame 0: its end
    int endFrame = 0;
    int sequenceLength = 1, sequencePosition = 1; // the hits it sounds on with per-hit round robin

    // The playing range in frames of `buffer` (which may be at another rate than the file).
    double playStart() const noexcept;
    int playEnd() const noexcept;

    // Copies the kit's gain, tuning, range and sequence step from `other`.
    void takePlayingFrom (const LoadedSample& other) noexcept;

    // A new sample playing this one's audio, the same memory, which `buffer` of the result
    // refers to (kept alive by it), with this one's way of playing it until the caller sets its
    // own. Regions, layers and pads that play one file in different ways hold its audio once.
    Ptr sharingAudio();

    // The sample that holds the audio this one plays: itself, or the one it was made from by sharingAudio.
    LoadedSample& audioOwner() noexcept { return sharedAudio != nullptr ? *sharedAudio : *this; }
    const LoadedSample& audioOwner() const noexcept { return sharedAudio != nullptr ? *sharedAudio : *this; }

    // The memory the audio takes: frames x channels x 4 bytes.
    std::int64_t bytesHeld() const noexcept;

    using HeldPart = SampleHeldPart;

    // What decoding `file` at `rate` (0: its own) will take in memory, from its header alone,
    // with the frames held to what its bytes can hold; 0 when no reader opens it (it would not
    // decode). Reads a few kilobytes, never the audio.
    static std::int64_t bytesToDecode (const juce::File& file, juce::AudioFormatManager& formatManager, double rate,
                                       const HeldPart& part = {});

    // What a file decoded to at its own rate, before any conversion.
    struct DecodedFile
    {
        double sampleRate = 0.0; // 0: none (a sample made in memory)
        int channels = 0, frames = 0;
        std::uint64_t fingerprint = 0; // AudioFingerprint of the decoded audio

        bool operator== (const DecodedFile& other) const noexcept;
        bool operator!= (const DecodedFile& other) const noexcept { return ! operator== (other); }
    };

    // A streamed sample holds only the frames [heldFrom, heldFrom + buffer's length) of its
    // `streamedFrames` frames (at `sampleRate`); a DiskStreamer reads the rest as a voice plays it.
    int streamedFrames = 0;
    int heldFrom = 0;
    int heldForStart = 0; // the kit's start frame (of the file) the held part was made for
    DecodedFile streamedFile; // what the file decoded to, for a streamed sample at the file's own rate
    bool isStreamed() const noexcept { return streamedFrames > 0; }
    double heldSeconds() const noexcept { return (getNumFrames() - streamOverlap) / sampleRate; }
    // The whole sample's length in frames at `sampleRate`, held or not.
    int totalFrames() const noexcept { return isStreamed() ? streamedFrames : getNumFrames(); }

    // Frames held before a hit's start and read again across the end of the held part, so that
    // the interpolator's kernel always lies in one of the two.
    static constexpr int streamOverlap = 160;

    // False for a file whose frames read part-way are not those read from its start: MP3 (its
    // decoder gives other frames for a read of the first few hundred than for the whole), held
    // whole always. Files are read as MP3 by that name alone (see openChecked).
    static bool streamsExactly (const juce::File& file);

    // `whole` (decoded whole at the host's rate) holding only `heldFrames` frames from its
    // playing start on, the rest left to stream; null when it is too short to be worth it.
    static Ptr streamedCopy (const LoadedSample& whole, int heldFrames);

    // The streamed sample `sample` with its held part made again from its file at `rate`; null
    // when the file is not what it was at the load (its stamp, rate, channels or length changed).
    static Ptr heldPartAt (const LoadedSample& sample, double rate, juce::AudioFormatManager& formatManager);

    // Non-finite values become 0; values beyond +-1000 (+60 dBFS) are clipped there.
    static void makeSampleValuesPlayable (juce::AudioBuffer<float>& buffer, int frames);

    // Kept by a copy converted to another rate in place of the decoded audio itself: the next
    // rate is made from the file again only while it still decodes to exactly that (see
    // SampleRateConverter).
    DecodedFile convertedFrom;

    bool isConverted() const noexcept { return convertedFrom.sampleRate > 0.0; }

    // convertedFrom, or for a sample at its file's own rate its own audio (a pass over it).
    DecodedFile decodedFile() const;

    // Decodes the whole file. Returns null when no registered format can read it, or when it has
    // no channels or more than 64, no frames, more frames than fit in an int, no usable sample
    // rate, a bit depth the reader would turn into silence, or cannot be held in memory.
    // Non-finite sample values become 0, and values beyond +-1000 (+60 dBFS) are clipped there.
    // A file at another usable rate than a usable `rate` (0: none) is converted to it piece by
    // piece as it is read, so its decoded audio is never held whole; the result is the same as
    // converting the decoded file afterwards (SampleRateConverter::convert). A file longer than
    // `part` says is decoded (and converted) only as far as its held part, and streamed: frames
    // [heldFrom, heldFrom + held) of what it decodes to whole, to within rounding.
    static Ptr decode (const juce::File& file, juce::AudioFormatManager& formatManager, double rate = 0.0,
                       const HeldPart& part = {});

    // Same, from the bytes of `file` already in memory (not copied; they must outlive the call).
    // The file's name picks the readers to try, as it does for a file on disk.
    static Ptr decode (const void* data, size_t size, const juce::File& file, juce::AudioFormatManager& formatManager,
                       double rate = 0.0, const HeldPart& part = {});

    // Same, from a reader that is already open.
    static Ptr fromReader (juce::AudioFormatReader& reader, const juce::File& file);

    int getNumFrames() const noexcept { return buffer.getNumSamples(); }

private:
    Ptr sharedAudio; // set on a sample made by sharingAudio

    using StreamOpener = std::function<std::unique_ptr<juce::InputStream>()>;

    // Opens `file` again as a sample, through the one door every file is read by.
    static StreamOpener openSample (const juce::File& file);

    // The checks on `bytes` (the whole file, read from its start), then the readers on streams `open` makes.
    static Ptr decodeChecked (juce::InputStream& bytes, const StreamOpener& open, const juce::File& file,
                              juce::AudioFormatManager& formatManager, double rate, const HeldPart& part);

    // The reader for `file` once the checks on `bytes` (the whole file, read from its start) have
    // passed: the reader its name picks, or the one its first bytes name; null when none opens it.
    static std::unique_ptr<juce::AudioFormatReader> openChecked (juce::InputStream& bytes, const StreamOpener& open,
                                                                 const juce::File& file, juce::AudioFormatManager& formatManager);

    // The format whose signature the bytes begin with, if any.
    static juce::AudioFormat* formatNamedByMagic (const StreamOpener& open, juce::AudioFormatManager& formatManager);

    // The memory `reader`'s audio takes decoded at `rate`, as decodeWhole would make it.
    static std::int64_t bytesOfDecoded (const juce::AudioFormatReader& reader, juce::int64 fileBytes, double rate,
                                        const HeldPart& part);

    // fileBytes < 0: the file's size is not known.
    static Ptr decodeWhole (juce::AudioFormatReader& reader, const juce::File& file, juce::int64 fileBytes, double rate,
                            const HeldPart& part = {});

    // The frames of a streamed sample's held part, at the rate it plays at.
    struct HeldRange
    {
        double rate = 0.0;
        int from = 0, frames = 0, total = 0;
    };
    static std::optional<HeldRange> heldRange (double fileRate, double rate, juce::int64 fileFrames, const HeldPart& part);

    // Only `range` of the reader's first `frames` frames, decoded and brought to its rate.
    static Ptr decodeHeld (juce::AudioFormatReader& reader, const juce::File& file, int frames, const HeldRange& range,
                           const HeldPart& part);

    // The reader's first `frames` frames read in pieces and converted to `rate` as they come.
    static Ptr decodeConverted (juce::AudioFormatReader& reader, const juce::File& file, int frames, double rate);
};
