#pragma once

#include "SampleSet.h"

#include <map>

// Brings samples to the host's rate once, on the loading thread (a load, or prepareToPlay with
// a new rate), so the voice reads them frame by frame and only interpolates when it is pitched.
// The conversion is StreamingResampler's (libsoxr, high quality): a 44.1 kHz file in a 48 kHz
// host stays flat to 20 kHz.
//
// Memory: each sample is held once, at the host's rate. A load converts each file as it reads
// it (LoadedSample::decode), and a converted copy does not keep the decoded file beside it (that
// cost 1 + host rate / file rate times the decoded size, 3.2x for 44.1 kHz files in a 96 kHz
// host); it keeps what the file decoded to (LoadedSample::convertedFrom) instead. A later rate
// is made by reading the file again, and the file's own rate plays it exactly as decoded, as
// long as the file still decodes to that same audio. When it no longer does (deleted, changed,
// unreadable), or there is no file, the next rate is converted from the copy held: the signal
// is already band-limited, so the second conversion only narrows the passband to that of the
// lower rate, and the pad never loses its sound. Reading again costs time on the thread that
// changes the rate, never on the audio thread; hosts rarely change it.
class SampleRateConverter
{
public:
    // Each sample converted so far in one rate change, by the sample it was made from, so that
    // a sample several layers or pads share is converted once and stays shared. Whoever fills
    // one keeps the samples it names alive while it is used: a freed sample's address could
    // come back as another sample's.
    using Conversions = std::map<const LoadedSample*, LoadedSample::Ptr>;

    // `set` with every sample at `rate`: `set` itself when all are there already (or when it is
    // null, or `rate` is not a usable rate), else a new set of the same layers whose round-robin
    // counters start again. Samples found in `done` (may be null) are taken from it; the others
    // are converted here, files read with JUCE's basic formats (those a load reads them with),
    // and added to it.
    static SampleSet::Ptr toRate (SampleSet::Ptr set, double rate, Conversions* done = nullptr);

    // `sample` at `rate`: `sample` itself when it has the rate, or cannot be converted (no
    // memory for it). A converted copy is made again from its file when the file still decodes
    // to the audio it was made from.
    static LoadedSample::Ptr toRate (const LoadedSample& sample, double rate, juce::AudioFormatManager& formatsToReread);

    // `sample` at `rate` from the audio it holds, its file not read (a file that stopped
    // answering): `sample` itself when it has the rate, is streamed or cannot be converted.
    static LoadedSample::Ptr toRateFromHeldAudio (const LoadedSample& sample, double rate);

    // True when toRate would convert `sample`.
    static bool needsConversion (const LoadedSample& sample, double rate) noexcept;

    // The whole buffer converted, its length scaled by toRate / fromRate.
    static juce::AudioBuffer<float> convert (const juce::AudioBuffer<float>& input, double fromRate, double toRate);

private:
    // `source` converted, remembering the file it came from; null without the memory for it.
    static LoadedSample::Ptr convertedCopy (const LoadedSample& source, double rate);

    // The file of the converted copy `sample` read again at `rate`, with the copy's gain and
    // pitch; null when it no longer decodes to the audio the copy was made from.
    static LoadedSample::Ptr decodeAgain (const LoadedSample& sample, double rate, juce::AudioFormatManager& formats);
};
