#include "SampleFinisher.h"

#include "DeterministicMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double fadeInSeconds = 0.0003;   // under a third of a millisecond: keeps the snap
    constexpr double fadeOutSeconds = 0.012;   // at least; a sound cut while still ringing fades for longer
    constexpr double fadeOutShare = 0.15;      // of the trimmed length
    constexpr double trimDecibels = -66.0;     // below this, relative to the peak, the tail is cut

    void removeDc (std::vector<double>& x, double sampleRate)
    {
        // One-pole high-pass at about 10 Hz.
        const double r = 1.0 - dmath::twoPi * 10.0 / sampleRate;
        double previousIn = 0.0, previousOut = 0.0;

        for (auto& sample : x)
        {
            const double out = sample - previousIn + r * previousOut;
            previousIn = sample;
            previousOut = out;
            sample = out;
        }
    }

    double peakOf (const std::vector<double>& x)
    {
        double peak = 0.0;
        for (auto sample : x)
            peak = std::max (peak, std::abs (sample));
        return peak;
    }

    // Half a cosine from 0 to 1 over `length` frames.
    double fadeShape (size_t frame, size_t length)
    {
        return 0.5 - 0.5 * dmath::cos (dmath::pi * (double) frame / (double) length);
    }
}

juce::AudioBuffer<float> SampleFinisher::finish (std::vector<double> x, double sampleRate)
{
    removeDc (x, sampleRate);

    const double peak = peakOf (x);
    if (peak <= 0.0)
        return juce::AudioBuffer<float> (1, 1);

    const auto fadeOut = (size_t) (fadeOutSeconds * sampleRate);
    const double threshold = peak * dmath::decibelsToGain (trimDecibels);

    size_t end = x.size();
    while (end > 0 && std::abs (x[end - 1]) < threshold)
        --end;
    end = std::min (x.size(), end + fadeOut);
    x.resize (end);

    const size_t fadeIn = std::min (x.size(), (size_t) (fadeInSeconds * sampleRate));
    for (size_t i = 0; i < fadeIn; ++i)
        x[i] *= fadeShape (i, fadeIn);

    const size_t fadeOutFrames = std::min (x.size(), std::max (fadeOut, (size_t) ((double) x.size() * fadeOutShare)));
    for (size_t i = 0; i < fadeOutFrames; ++i)
        x[x.size() - 1 - i] *= fadeShape (i, fadeOutFrames);

    const double gain = dmath::decibelsToGain (peakDecibels) / peakOf (x);

    juce::AudioBuffer<float> buffer (1, (int) x.size());
    auto* out = buffer.getWritePointer (0);
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = (float) (x[i] * gain);

    return buffer;
}
