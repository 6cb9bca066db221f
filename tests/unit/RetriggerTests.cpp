#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // A pad that plays one hit at a time, holding a loud constant sample, played from the start
    // through `frames` frames with retriggers at the given frames; returns the left channel.
    struct LoudPad
    {
        fixtures::TempFolder folder;
        juce::AudioFormatManager formats;
        DrumPad pad;

        explicit LoudPad (const std::function<void (DrumPad&)>& settings = {})
        {
            formats.registerBasicFormats();
            harness::loadInto (pad, formats, folder, "loud.wav", fixtures::constant (2, 44100, 1.0f));
            pad.voices = 1;
            if (settings)
                settings (pad);
            pad.prepareToPlay (44100.0, 512);
        }

        std::vector<float> play (int frames, std::vector<int> retriggers, int stopAt = -1)
        {
            juce::AudioBuffer<float> out (2, frames);
            out.clear();
            pad.trigger (1.0f);

            retriggers.push_back (frames);
            int rendered = 0;
            for (const int at : retriggers)
            {
                if (stopAt >= rendered && stopAt < at)
                {
                    pad.renderNextBlock (out, rendered, stopAt - rendered);
                    pad.stop();
                    rendered = stopAt;
                }
                pad.renderNextBlock (out, rendered, at - rendered);
                rendered = at;
                if (at < frames)
                    pad.trigger (1.0f);
            }

            return std::vector<float> (out.getReadPointer (0), out.getReadPointer (0) + frames);
        }
    };

    float largestStep (const std::vector<float>& left, int from, int to)
    {
        float step = 0.0f;
        for (int i = std::max (1, from); i < to; ++i)
            step = std::max (step, std::abs (left[(size_t) i] - left[(size_t) i - 1]));
        return step;
    }
}

TEST (Retrigger, CutsTheSoundingHitWithoutAStep)
{
    struct Case
    {
        const char* what;
        std::function<void (DrumPad&)> settings;
        std::vector<int> retriggers;
        int stopAt;
    };

    const Case cases[] = {
        { "once, inside a block", {}, { 2000 }, -1 },
        { "on a block boundary", {}, { 2048 }, -1 },
        { "panned hard right and transposed", [] (DrumPad& p) { p.pan = 1.0f; p.pitch = -7.0f; }, { 2000 }, -1 },
        { "through the low-pass", [] (DrumPad& p) { p.filterCutoff = 3000.0f; }, { 2000 }, -1 },
        { "a roll through the low-pass", [] (DrumPad& p) { p.filterCutoff = 3000.0f; }, { 2000, 2045, 2090, 2135, 2180 }, -1 },
        { "while releasing", [] (DrumPad& p) { p.oneShot = false; p.release = 0.5f; }, { 2000 }, 1500 },
        { "twice within the fade", {}, { 2000, 2040 }, -1 },
        // About 1 ms apart: as fast as notes come down a MIDI cable.
        { "a roll of hits faster than the fade", {}, { 2000, 2045, 2090, 2135, 2180, 2225, 2270 }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoudPad loud (c.settings);
        const auto left = loud.play (8192, c.retriggers, c.stopAt);

        // The new hit's own 1 ms attack rises about 0.016 a frame at full level; a cut without a
        // fade would drop by up to 1.
        EXPECT_LT (largestStep (left, 1000, 8192), 0.03f);
    }
}

TEST (Retrigger, TheNewHitSoundsAloneOnceTheFadeIsOverAndStartsWithFreshFilterState)
{
    struct Case
    {
        const char* what;
        std::function<void (DrumPad&)> settings;
    };

    const Case cases[] = {
        { "plain", {} },
        { "through a resonant low-pass", [] (DrumPad& p) { p.filterCutoff = 1500.0f; p.filterResonance = 6.0f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoudPad retriggered (c.settings);
        const auto left = retriggered.play (4096, { 1000 });

        LoudPad fresh (c.settings);
        const auto reference = fresh.play (3096, {});

        // The cut hit fades within about 3 ms (132 frames); after that only the new hit plays, and
        // exactly as a hit on a pad that never played before.
        for (int i = 200; i < 3096; ++i)
            ASSERT_NEAR (left[(size_t) (1000 + i)], reference[(size_t) i], 1.0e-6f) << "frame " << i << " of the new hit";

        // Under the fade, both are heard: more than the new hit alone.
        EXPECT_GT (left[1010], reference[10] + 0.5f);
    }
}
