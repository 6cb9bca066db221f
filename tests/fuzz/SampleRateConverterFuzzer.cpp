// Decoded samples brought to a host's rate: one to eight channels, short lengths, any pair of
// rates. The sample fuzzers play each file at its own rate, so the conversion is checked here, on
// inputs small enough to run a thousand or more a second.
//
// Input: one byte of channel count (see channelsFrom), the file's rate and the host's (four bytes
// each, see rateFrom), then 16-bit little-endian samples, interleaved.

#include "FuzzSupport.h"
#include "pad/SampleRateConverter.h"

#include <cmath>
#include <iterator>

namespace
{
    constexpr size_t headerSize = 1 + 4 + 4;

    // Rates files and hosts use, which most inputs pick. The converter's extremes (1 kHz, 1 MHz)
    // are left to the odd rates: their filters take many times as long to design.
    constexpr double commonRates[] = { 8000.0,  11025.0, 12000.0, 16000.0,  22050.0,  24000.0,  32000.0,  44100.0,
                                       48000.0, 64000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

    // A first byte below 0xc0 picks a common rate; above, the next three give a rate from 0 to
    // 1.05 MHz in sixteenths of a hertz (AIFF states its rate as an 80-bit float), beyond what
    // the converter takes on both sides.
    double rateFrom (const std::uint8_t* bytes)
    {
        if (bytes[0] < 0xc0)
            return commonRates[bytes[0] % std::size (commonRates)];

        const auto sixteenths = (std::uint32_t) bytes[1] | ((std::uint32_t) bytes[2] << 8) | ((std::uint32_t) bytes[3] << 16);
        return sixteenths / 16.0;
    }

    // The converter's cost grows with the channels, each filtered on its own (and the fuzzer
    // favours the widest, whose loops count further): mostly mono and stereo, as drum samples
    // are, and up to 8.
    int channelsFrom (std::uint8_t byte)
    {
        return byte < 0xe0 ? 1 + (byte & 1) : 1 + (byte & 7);
    }

    // Rates every host offers; a pair of them must always be converted.
    bool isHostRate (double rate)
    {
        return rate >= 8000.0 && rate <= 384000.0;
    }

    // The converter's cost grows with what it writes: enough values for every filter's length,
    // few enough for a thousand inputs a second (longer files are the unit tests' and benches').
    constexpr double maxConvertedValues = 1 << 15;

    LoadedSample::Ptr sampleFrom (const std::uint8_t* data, size_t size)
    {
        LoadedSample::Ptr sample (new LoadedSample());
        const int channels = channelsFrom (data[0]);
        sample->sampleRate = rateFrom (data + 1);
        const auto hostRate = rateFrom (data + 5);

        int frames = juce::jmax (1, (int) ((size - headerSize) / (2 * (size_t) channels)));
        const auto maxConvertedFrames = maxConvertedValues / channels;
        if (sample->sampleRate > 0.0 && (double) frames * hostRate / sample->sampleRate > maxConvertedFrames)
            frames = juce::jmax (1, (int) (maxConvertedFrames * sample->sampleRate / hostRate));

        sample->buffer.setSize (channels, frames);
        sample->buffer.clear();
        const auto* pcm = data + headerSize;
        const size_t values = (size - headerSize) / 2;
        for (size_t v = 0; v < values && v < (size_t) channels * (size_t) frames; ++v)
        {
            const auto bits = (std::int16_t) (pcm[2 * v] | (pcm[2 * v + 1] << 8));
            sample->buffer.setSample ((int) (v % (size_t) channels), (int) (v / (size_t) channels), bits / 32768.0f);
        }

        sample->file = juce::File ("/fuzz/input.wav");
        sample->gain = 0.5f;
        sample->pitchOffset = -3.0f;
        return sample;
    }

    float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        float peak = 0.0f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
        return peak;
    }

    // A linear-phase low-pass rings past its input's peak, by at most the sum of the magnitudes of
    // the taps an output value takes: for a windowed sinc about (2 / pi) ln(taps), under 6 for
    // the couple of thousand frames an input here holds (random inputs stay under 2). Far more is
    // a fault.
    constexpr float maxRinging = 8.0f;

    // `converted`, made from `source` for `hostRate`.
    void checkConverted (const LoadedSample& converted, const LoadedSample& source, double hostRate)
    {
        fuzz::require (converted.sampleRate == hostRate, "a converted sample is not at the host's rate");
        fuzz::require (converted.isConverted() && converted.convertedFrom == source.decodedFile(),
                       "a converted sample does not name the audio it was made from");
        fuzz::require (converted.gain == source.gain && converted.pitchOffset == source.pitchOffset && converted.file == source.file,
                       "a converted sample lost the kit's settings for it");
        fuzz::require (converted.buffer.getNumChannels() == source.buffer.getNumChannels(), "conversion changed the channel count");
        const auto exactLength = (double) source.getNumFrames() * hostRate / source.sampleRate;
        fuzz::require (converted.getNumFrames() >= 1 && std::abs (converted.getNumFrames() - exactLength) < 1.0,
                       "a converted sample's length does not follow the rates");
        fuzz::require (fuzz::allFinite (converted.buffer, converted.getNumFrames()), "a converted sample is not finite");
        fuzz::require (peakOf (converted.buffer) <= maxRinging * peakOf (source.buffer) + 1.0e-6f,
                       "conversion made a sample far louder");
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::AudioFormatManager& formats = [] () -> juce::AudioFormatManager& {
        auto* manager = new juce::AudioFormatManager(); // never destroyed: libFuzzer's exit does not race it
        manager->registerBasicFormats();
        return *manager;
    }();

    if (size < headerSize)
        return 0;

    const auto sample = sampleFrom (data, size);
    const auto hostRate = rateFrom (data + 5);

    // As a pad converts what it loads: the whole set, where a sample two layers share is
    // converted once and stays shared, and one already at the host's rate is not copied.
    LoadedSample::Ptr atHostRate (new LoadedSample());
    atHostRate->buffer.setSize (1, 1);
    atHostRate->buffer.clear();
    atHostRate->sampleRate = hostRate;
    SampleSet::Ptr set (new SampleSet());
    set->layers.add (new SampleLayer (0.0f, 0.5f))->samples.add (sample);
    auto* upper = set->layers.add (new SampleLayer (0.5f, 1.0f));
    upper->samples.add (atHostRate);
    upper->samples.add (sample);

    const auto converted = SampleRateConverter::toRate (set, hostRate);
    fuzz::require (converted != nullptr && converted->layers.size() == 2 && converted->layers[1]->samples.size() == 2,
                   "conversion lost a layer or a sample");
    fuzz::require (converted->layers[1]->samples[0] == atHostRate, "a sample at the host's rate was not shared");
    const auto result = converted->layers[0]->samples[0];
    fuzz::require (converted->layers[1]->samples[1] == result, "a sample two layers share was converted twice");

    if (result == sample)
    {
        fuzz::require (sample->sampleRate == hostRate || ! isHostRate (sample->sampleRate) || ! isHostRate (hostRate),
                       "a sample was not converted between two host rates");
        return 0;
    }

    checkConverted (*result, *sample, hostRate);

    // Back to the file's rate after the file is gone (its name reads nothing): made from the
    // copy held, and still naming the file's audio.
    const auto back = SampleRateConverter::toRate (*result, sample->sampleRate, formats);
    checkConverted (*back, *result, sample->sampleRate);
    fuzz::require (back->convertedFrom == sample->decodedFile(), "a sample converted twice no longer names the file's audio");
    return 0;
}
