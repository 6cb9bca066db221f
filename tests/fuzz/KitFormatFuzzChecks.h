#pragma once

#include "kit/KitReadResult.h"

// What must hold of any foreign kit reader's outcome, whatever the input: a refusal says why, and
// a kit it accepts is playable as it stands.
namespace fuzz
{
    // Aborts with the message when the condition fails.
    void check (bool condition, const char* what);

    // Aborts (so libFuzzer keeps the input) when the result breaks a rule: an accepted kit has
    // 1..64 pads, numPads equal to their count, every setting in range and every pad on a note no
    // other pad has.
    void checkKitReadResult (const KitReadResult& result);
}
