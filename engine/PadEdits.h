#pragma once

#include "kit/KitDescription.h"

class KovaltoProcessor;

// Edits of one pad from the window's pad menu, made on the kit's description and applied as a
// kit is (message thread).
class PadEdits
{
public:
    // The pad keeps its settings and plays nothing.
    static void clearSample (KovaltoProcessor& processor, int padIndex);

    // The pad takes every sound setting of `source`; its name, colour, note and samples stay.
    static void pasteSettings (KovaltoProcessor& processor, int padIndex, const KitPadDescription& source);

private:
    static void apply (KovaltoProcessor& processor, const KitDescription& kit);
};
