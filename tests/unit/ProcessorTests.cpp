#include "engine/KovaltoProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, StartsWithTheTwelvePadDefaultKit)
{
    KovaltoProcessor processor;
    EXPECT_EQ (processor.getName(), "Kovalto");
    EXPECT_EQ (processor.getNumPads(), 12);
    EXPECT_EQ (processor.pads[0].name, "Kick");
    EXPECT_EQ (processor.pads[11].midiNote.load(), 37);
}
