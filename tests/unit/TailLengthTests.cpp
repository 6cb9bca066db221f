/*
 * Checks the tail length a processor reports to its host from three sides. A table compares the
 * reported seconds with a sum of release and reverb ring, a rendered pad shows that the ring
 * estimate fits the real decay, and a counting listener shows when the host is told of a change.
 * The table takes its ring times from the same function that the rendering test measures, so the
 * two tests support each other.
 */
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // About 6.91, so a time constant of 0.05 s gives a tail of roughly 0.345 s.
    const double ln1000 = std::log (1000.0); // a release is 60 dB down after this many time constants

    // Counts the host notices that would make it ask for the tail again.
    struct HostDisplay : juce::AudioProcessorListener
    {
        int notices = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Only notices flagged as a latency change are counted; other change details leave the
            // count alone.
            if (details.latencyChanged)
                ++notices;
        }
    };
}

TEST (TailLength, IsTheLongestReleaseOfAnActivePadPlusItsReverb)
{
    struct Case
    {
        const char* what;
        std::function<void (KovaltoProcessor&)> setUp;
        double expected;
    };

    const double defaultRelease = 0.05 * ln1000;
    const Case cases[] = {
        { "the default kit: the default release", {}, defaultRelease },
        { "one pad with a 2 s release", [] (KovaltoProcessor& p) { p.pads[4].release = 2.0f; }, 2.0 * ln1000 },
        { "a pad out of the kit does not count", [] (KovaltoProcessor& p) { p.pads[40].release = 2.0f; }, defaultRelease },
        { "no pads: no tail", [] (KovaltoProcessor& p) { p.setNumPads (0); }, 0.0 },
        { "reverb on: its ring comes after the release",
          [] (KovaltoProcessor& p) { p.pads[2].reverbEnabled = true; p.pads[2].reverbSize = 0.5f; },
          defaultRelease + PadEffectsChain::reverbRingSeconds (0.5f) },
        { "the longest pad wins, release and reverb together",
          [] (KovaltoProcessor& p) {
              // Pad 1 alone gives about 6.91 s and pad 3's release about 3.45 s, so this row holds
              // only while the ring at size 1 exceeds the difference. Comparing releases alone
              // would pick the wrong pad.
              p.pads[1].release = 1.0f;
              p.pads[3].release = 0.5f;
              p.pads[3].reverbEnabled = true;
              p.pads[3].reverbSize = 1.0f;
          },
          0.5 * ln1000 + PadEffectsChain::reverbRingSeconds (1.0f) },
        { "a reverb switched off adds nothing", [] (KovaltoProcessor& p) { p.pads[2].reverbSize = 1.0f; }, defaultRelease },
        { "a reverb of Size 0 mixes no room in", [] (KovaltoProcessor& p) { p.pads[2].reverbEnabled = true; p.pads[2].reverbSize = 0.0f; }, defaultRelease },
        { "a release that is not a number counts as none",
          [] (KovaltoProcessor& p) { for (auto& pad : p.pads) pad.release = std::numeric_limits<float>::quiet_NaN(); }, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KovaltoProcessor processor;
        // The default row has an empty function, and calling one throws std::bad_function_call.
        if (c.setUp)
            c.setUp (processor);
        EXPECT_NEAR (processor.getTailLengthSeconds(), c.expected, 1.0e-6);
    }
}

TEST (TailLength, TheReverbRingsAboutAsLongAsReported)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    fixtures::TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const float size : { 0.3f, 0.7f, 1.0f })
    {
        SCOPED_TRACE ("size " + std::to_string (size));
        DrumPad pad;
        harness::loadInto (pad, formats, folder, "burst.wav", fixtures::constant (1, 64, 0.5f));
        pad.reverbEnabled = true;
        pad.reverbSize = size;
        pad.reverbDecay = 1.0f; // undamped: the longest it can ring
        pad.prepareToPlay (rate, blockSize);
        pad.trigger (1.0f);

        // Block peaks until the pad stops rendering (60 s at most).
        std::vector<float> peaks;
        // The first block is rendered before isSilent() is consulted, so peaks is never empty and
        // max_element below has something to point at. The cap is 11250 blocks.
        for (int block = 0; block < (int) (60.0 * rate / blockSize) && (block == 0 || ! pad.isSilent()); ++block)
            peaks.push_back (harness::channelPeaks (harness::renderPad (pad, blockSize))[0]);

        const float loudest = *std::max_element (peaks.begin(), peaks.end());
        // The ring ends at the last block above a thousandth of the loudest peak, the same 60 dB
        // used for releases. Scanning to the end lets a quiet dip be followed by a later echo.
        int lastLoud = 0;
        for (int block = 0; block < (int) peaks.size(); ++block)
            if (peaks[(size_t) block] > 1.0e-3f * loudest)
                lastLoud = block;

        // Adding one counts the last loud block in full: index 749 gives 750 * 256 / 48000 = 4 s,
        // which accepts reports from 4 s up to just under 8 s.
        const double measured = (lastLoud + 1) * blockSize / rate;
        // Long enough that a host trusting it keeps the whole ring, not wildly more.
        const double reported = PadEffectsChain::reverbRingSeconds (size);
        EXPECT_GE (reported, measured);
        EXPECT_LT (reported, 2.0 * measured) << "measured " << measured << " s";
    }
}

TEST (TailLength, TheHostHearsOfAChangeOnce)
{
    KovaltoProcessor processor;
    HostDisplay host;
    processor.addListener (&host);

    processor.collectAndReport();
    EXPECT_EQ (host.notices, 0) << "nothing changed since the processor was made";

    processor.pads[0].reverbEnabled = true;
    processor.pads[0].reverbSize = 0.9f;
    processor.collectAndReport();
    // The repeated call must add nothing, as the tail is the same as at the call before.
    processor.collectAndReport();
    EXPECT_EQ (host.notices, 1);

    processor.setNumPads (0);
    processor.collectAndReport();
    EXPECT_EQ (host.notices, 2);

    // The host is declared after the processor and so destroyed first; removing it keeps the
    // processor from holding a dangling pointer.
    processor.removeListener (&host);
}
