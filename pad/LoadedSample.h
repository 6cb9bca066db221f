#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// One audio file decoded whole into memory. Immutable once built; shared by reference count so
// that the editor can keep drawing a sample the pad has already replaced.
class LoadedSample : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<LoadedSample>;

    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    juce::File file;
    float gain = 1.0f;        // linear: the kit's own level for this sample
    float pitchOffset = 0.0f; // semitones: the kit's own tuning for this sample

    // Set when this sample is the file converted to another rate: the decoded file at its own
    // rate, kept so that a later rate is converted from it and the file's own rate plays it as
    // decoded.
    Ptr original;

    // The decoded file at its own rate: this sample, or the one it was converted from.
    const LoadedSample& decoded() const noexcept { return original != nullptr ? *original : *this; }

    // Decodes the whole file. Returns null when no registered format can read it, or when it has
    // no channels or more than 64, no frames, more frames than fit in an int, no usable sample
    // rate, a bit depth the reader would turn into silence, or cannot be held in memory.
    // Non-finite sample values become 0, and values beyond +-1000 (+60 dBFS) are clipped there.
    static Ptr decode (const juce::File& file, juce::AudioFormatManager& formatManager);

    // Same, from the bytes of `file` already in memory (not copied; they must outlive the call).
    // The file's name picks the readers to try, as it does for a file on disk.
    static Ptr decode (const void* data, size_t size, const juce::File& file, juce::AudioFormatManager& formatManager);

    // Same, from a reader that is already open.
    static Ptr fromReader (juce::AudioFormatReader& reader, const juce::File& file);

    int getNumFrames() const noexcept { return buffer.getNumSamples(); }

private:
    using StreamOpener = std::function<std::unique_ptr<juce::InputStream>()>;

    // The checks on `bytes` (the whole file, read from its start), then the readers on streams `open` makes.
    static Ptr decodeChecked (juce::InputStream& bytes, const StreamOpener& open, const juce::File& file,
                              juce::AudioFormatManager& formatManager);

    // fileBytes < 0: the file's size is not known.
    static Ptr decodeWhole (juce::AudioFormatReader& reader, const juce::File& file, juce::int64 fileBytes);
};
