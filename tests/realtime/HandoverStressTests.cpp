#include "pad/DrumPad.h"

#include <gtest/gtest.h>

TEST (Handover, NewPadHasNothingToPlay)
{
    DrumPad pad;
    EXPECT_FALSE (pad.hasSample());
}
