#pragma once

#include "kit/KitDescription.h"

class DrumPad;

// A pad's stored settings as a description and back. Samples are not part of it: the processor
// decodes and publishes those.
class PadDescription
{
public:
    static KitPadDescription of (const DrumPad& pad);
    static void applySettings (const KitPadDescription& description, DrumPad& pad);
};
