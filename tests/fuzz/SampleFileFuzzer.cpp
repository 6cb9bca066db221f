// Sample files of one format (KOVALTO_FUZZ_EXTENSION), loaded onto a pad and played.

#include "FuzzSupport.h"
#include "pad/SampleOverview.h"
#include "pad/SampleRateConverter.h"
#include "pad/SampleSetLoader.h"
#include "pad/StreamingResampler.h"
#include "fileaccess/VorbisHeaderCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#ifndef KOVALTO_FUZZ_EXTENSION
 #error "define KOVALTO_FUZZ_EXTENSION, e.g. \".wav\""
#endif

namespace
{
    constexpr std::uint8_t flacMarker[] = { 'f', 'L', 'a', 'C' };
    constexpr int heldFrames = 64; // of a streamed sample, kept small so long claims stay cheap

    // The last page's granule position is the stream's length, which the reader believes up to
    // the loader's limit of thousands of frames per byte; the pad then converts all that silence
    // to its own rate. Kept to a few frames per byte of input, as for FLAC below.
    void limitOggGranulePosition (std::uint8_t* granule, size_t inputSize)
    {
        std::uint64_t position = 0;
        for (int b = 7; b >= 0; --b)
            position = (position << 8) | granule[b];

        const std::uint64_t limit = 16 * (std::uint64_t) inputSize;
        if (position == ~std::uint64_t (0) || position <= limit) // all ones: no packet ends on the page
            return;

        for (int b = 0; b < 8; ++b)
            granule[b] = (std::uint8_t) (limit >> (8 * b));
    }

    // Ogg pages carry a CRC that a mutated page almost never matches, so the Ogg reader would
    // see nothing past the first damaged page: recompute it so mutations reach the decoder
    // (after limiting the page's granule position).
    void fixOggChecksums (std::vector<std::uint8_t>& bytes)
    {
        size_t pos = 0;
        while (pos + 27 <= bytes.size() && std::memcmp (&bytes[pos], "OggS", 4) == 0)
        {
            const size_t segments = bytes[pos + 26];
            if (pos + 27 + segments > bytes.size())
                return;

            size_t bodySize = 0;
            for (size_t s = 0; s < segments; ++s)
                bodySize += bytes[pos + 27 + s];

            const size_t pageSize = juce::jmin (27 + segments + bodySize, bytes.size() - pos);
            limitOggGranulePosition (&bytes[pos + 6], bytes.size());
            std::memset (&bytes[pos + 22], 0, 4);
            const auto crc = VorbisHeaderCheck::oggChecksum (&bytes[pos], pageSize);
            for (int b = 0; b < 4; ++b)
                bytes[pos + 22 + (size_t) b] = (std::uint8_t) (crc >> (8 * b));

            pos += pageSize;
        }
    }

    // FLAC's stream header states the total length, and the reader zero-fills whatever the frames
    // do not hold. A mutated header claims up to the loader's limit of thousands of frames per
    // byte, and the run would be spent writing megabytes of silence (that path has its own unit
    // tests): keep a claim to a few frames per byte of input, still well beyond what it holds.
    // A claim of 0 (length unknown) makes the reader count the frames instead, and a few bytes of
    // frames can add up to the same limit: it becomes the few frames per byte too (reading a
    // stream of unknown length has its own unit tests). The reader believes the last stream
    // header among the metadata blocks, so every one is limited.
    void limitFlacStreamHeader (std::uint8_t* packedFields, size_t inputSize)
    {
        std::uint64_t packed = 0;
        for (size_t i = 0; i < 8; ++i)
            packed = (packed << 8) | packedFields[i];

        constexpr std::uint64_t totalMask = (std::uint64_t (1) << 36) - 1;
        const std::uint64_t limit = 16 * (std::uint64_t) inputSize;
        const auto claimed = packed & totalMask;
        if (claimed != 0 && claimed <= limit)
            return;

        packed = (packed & ~totalMask) | limit;
        for (size_t i = 8; i-- > 0; packed >>= 8)
            packedFields[i] = (std::uint8_t) (packed & 0xff);
    }

    // The decoder looks for the stream's marker past any leading bytes, so this does too.
    void limitFlacClaimedLength (std::vector<std::uint8_t>& bytes)
    {
        const auto marker = std::search (bytes.begin(), bytes.end(), flacMarker, flacMarker + 4);
        if (marker == bytes.end())
            return;

        constexpr size_t blockHeaderSize = 4, packedFieldsOffset = 10; // after the block and frame sizes
        constexpr std::uint8_t streamInfoType = 0, lastBlockFlag = 0x80;

        for (auto block = (size_t) (marker - bytes.begin()) + 4; block + blockHeaderSize <= bytes.size();)
        {
            const auto type = bytes[block];
            const size_t length = ((size_t) bytes[block + 1] << 16) | ((size_t) bytes[block + 2] << 8) | bytes[block + 3];
            const auto body = block + blockHeaderSize;

            if ((type & ~lastBlockFlag) == streamInfoType && length >= packedFieldsOffset + 8
                && body + packedFieldsOffset + 8 <= bytes.size())
                limitFlacStreamHeader (&bytes[body + packedFieldsOffset], bytes.size());

            if ((type & lastBlockFlag) != 0)
                return;
            block = body + length;
        }
    }

    // The pad plays each accepted file at the file's own rate, as a host at that rate would: the
    // conversion to another rate costs far more than the decode and has a target of its own
    // (the resampler). A file at a rate the converter does not take plays on a 44.1 kHz pad,
    // through the interpolator, as it would in any host.
    // Preparing a pad sizes its reverb for the rate, which costs more than most inputs, so the
    // rates met last keep a pad each. All are made at once, their reverbs sized once for the
    // highest rate so that no later rate allocates: an input that left memory allocated would
    // look like a leak to libFuzzer, which then runs a slow leak check. Never destroyed, so
    // libFuzzer's exit does not race them.
    class PadsByRate
    {
    public:
        PadsByRate()
        {
            for (auto& pad : pads)
            {
                pad = new DrumPad();
                pad->prepareToPlay (highestRate, fuzz::ReusedProcessor::blockSize);
                pad->prepareToPlay (defaultRate, fuzz::ReusedProcessor::blockSize);
            }
        }

        DrumPad& padFor (const LoadedSample& sample)
        {
            const auto rate = SampleRateConverter::needsConversion (sample, defaultRate) ? sample.sampleRate : defaultRate;
            const auto found = std::find_if (pads.begin(), pads.end(), [rate] (const DrumPad* p) { return p->sampleRate == rate; });

            if (found != pads.end())
            {
                std::rotate (pads.begin(), found, found + 1); // the most recently used first
                return *pads.front();
            }

            std::rotate (pads.begin(), pads.end() - 1, pads.end()); // the least recently used
            pads.front()->prepareToPlay (rate, fuzz::ReusedProcessor::blockSize);
            return *pads.front();
        }

    private:
        static constexpr double defaultRate = 44100.0;
        static constexpr double highestRate = 1.0e6; // the converter's: files beyond it play at defaultRate
        std::array<DrumPad*, 32> pads {};
    };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::AudioFormatManager& formatManager = [] () -> juce::AudioFormatManager& {
        auto* manager = new juce::AudioFormatManager();
        manager->registerBasicFormats();
        return *manager;
    }();

    static auto& pads = *new PadsByRate();
    static std::vector<std::uint8_t> bytes;

    bytes.assign (data, data + size);
    if (juce::String (KOVALTO_FUZZ_EXTENSION) == ".ogg")
        fixOggChecksums (bytes);
    else if (juce::String (KOVALTO_FUZZ_EXTENSION) == ".flac")
        limitFlacClaimedLength (bytes);

    // Decoded from memory through the loader's own checks; the name only picks the readers.
    static const juce::File name ("/fuzz/input" KOVALTO_FUZZ_EXTENSION);
    const auto sample = LoadedSample::decode (bytes.data(), bytes.size(), name, formatManager);

    if (sample == nullptr)
        return 0;

    fuzz::require (sample->getNumFrames() > 0, "an accepted file has no frames");
    fuzz::require (sample->sampleRate > 0.0 && std::isfinite (sample->sampleRate), "an accepted file has no usable rate");
    fuzz::require (fuzz::allFinite (sample->buffer, sample->getNumFrames()), "a decoded sample is not finite");

    auto& pad = pads.padFor (*sample);
    KitSampleSource source;
    source.path = name;
    pad.setSamples (SampleSetLoader::ofOneSample (sample), source, false);
    // A load that streams decodes the held part alone: at the file's rate the same frames as
    // the whole decode, and brought to another rate (which converts that part only) finite.
    if (LoadedSample::streamsExactly (name) && sample->getNumFrames() > 4 * heldFrames)
    {
        const LoadedSample::HeldPart part { 1.0 / sample->sampleRate, heldFrames / sample->sampleRate, 0, 0 };
        const auto streamed = LoadedSample::decode (bytes.data(), bytes.size(), name, formatManager, 0.0, part);
        fuzz::require (streamed != nullptr && streamed->isStreamed(), "a long accepted file does not stream");
        fuzz::require (streamed->totalFrames() == sample->getNumFrames(), "a streamed sample is not as long as the file");
        for (int c = 0; c < sample->buffer.getNumChannels(); ++c)
            fuzz::require (std::memcmp (streamed->buffer.getReadPointer (c), sample->buffer.getReadPointer (c),
                                        sizeof (float) * (size_t) streamed->getNumFrames()) == 0,
                           "a held part is not the file's first frames");

        const auto otherRate = sample->sampleRate < 96000.0 ? 96000.0 : 44100.0;
        if (SampleRateConverter::needsConversion (*sample, otherRate))
        {
            // Held whole when the part held would be as long as the converted file.
            const auto converted = LoadedSample::decode (bytes.data(), bytes.size(), name, formatManager, otherRate, part);
            fuzz::require (converted != nullptr && converted->sampleRate == otherRate, "an accepted file does not load at another rate");
            fuzz::require (converted->totalFrames() >= (int) StreamingResampler::convertedLength ((size_t) sample->getNumFrames(), sample->sampleRate, otherRate) - 1,
                           "a sample at another rate is shorter than the file converted");
            fuzz::require (fuzz::allFinite (converted->buffer, converted->getNumFrames()), "a converted held part is not finite");
        }
    }

    // The window's overview of a streamed sample reads the whole file through its reader: every
    // bucket finite, ordered and within what a sample may hold.
    if (auto* format = formatManager.findFormatForFileExtension (KOVALTO_FUZZ_EXTENSION))
        if (std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), false), true));
            reader != nullptr)
            if (const auto overview = SampleOverview::summarise (*reader, std::min ((juce::int64) sample->getNumFrames(), reader->lengthInSamples), nullptr))
                for (int c = 0; c < overview->numChannels(); ++c)
                    for (int b = 0; b < SampleOverview::buckets; ++b)
                    {
                        const auto& e = overview->at (c, b);
                        fuzz::require (std::isfinite (e.lowest) && std::isfinite (e.highest) && e.lowest <= e.highest
                                           && std::abs (e.lowest) <= 1000.0f && std::abs (e.highest) <= 1000.0f,
                                       "an overview bucket is not a finite range");
                    }

    const auto held = pad.getDisplaySample();
    fuzz::require (held != nullptr && held->getNumFrames() > 0, "the pad holds no sample after an accepted file");
    if (held != sample)
        fuzz::require (fuzz::allFinite (held->buffer, held->getNumFrames()), "a sample the pad holds is not finite");

    constexpr int blockSize = fuzz::ReusedProcessor::blockSize;
    static juce::AudioBuffer<float> out (2, blockSize);
    pad.trigger (1.0f);
    for (int block = 0; block < 4; ++block)
    {
        out.clear();
        pad.renderNextBlock (out, 0, blockSize);
        fuzz::require (fuzz::allFinite (out, blockSize), "non-finite output");
    }

    // Emptied before the input ends, so it frees what it allocated: libFuzzer takes an input that
    // leaves more allocations than it freed for a leak, and runs a slow leak check on it.
    pad.reset();
    pad.clearSample();
    pad.collectRetiredSamples();
    return 0;
}
