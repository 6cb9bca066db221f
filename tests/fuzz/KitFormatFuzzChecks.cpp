/*
 * Prints a broken rule to stderr and aborts. A refused result is only checked for leftover pads;
 * an accepted one is checked as a kit, then pad by pad and layer by layer.
 */
#include "KitFormatFuzzChecks.h"


#include <cstdio>
#include <cstdlib>

namespace fuzz
{
    void check (bool condition, const char* what)
    {
        if (condition)
            return;
        std::fprintf (stderr, "kovalto fuzz check failed: %s\n", what);
        std::abort();
    }

    void checkKitReadResult (const KitReadResult& result)
    {
        if (! result.succeeded())
        {
            check (result.kit.pads.empty(), "a refused kit still carries pads");
            return;
        }

        const auto& kit = result.kit;
        check (kit.numPads >= 1 && kit.numPads <= KitDescription::maxPads, "numPads out of range");
        check ((int) kit.pads.size() == kit.numPads, "numPads differs from the pads described");

        bool taken[128] = {};
        for (const auto& pad : kit.pads)
        {
            // holdToRanges changes its object, so it runs on a copy: a copy that differs from the
            // pad shows a value that had to be moved.
            auto held = pad;
            held.holdToRanges();
            check (held == pad, "a pad setting out of its range (or not a number)");
            // Comes before the lookup in taken, whose last slot is 127: a note of 128 would read
            // past its end.
            check (pad.midiNote >= 0 && pad.midiNote <= 127, "a note that is none");
            check (! taken[pad.midiNote], "two pads on one note");
            taken[pad.midiNote] = true;

            for (const auto& layer : pad.sample.layers)
            {
                check (! layer.samples.empty(), "a layer without samples");
                check (layer.velocityLow <= layer.velocityHigh, "a layer whose range is upside down");
            }
        }

        check (result.warnings.size() <= 4, "warnings should come one line per kind, not per region");
    }
}
