#pragma once

#include "KitDescription.h"

#include <vector>

// What one edit changed in a kit: the pads it touched and the kit-wide settings, each as they
// were before and after. Undoing (or redoing) it on a kit that has changed since, say by host
// automation of another setting, sets back only what the edit changed and leaves the rest as
// it is now.
class KitChange
{
public:
    static KitChange between (const KitDescription& before, const KitDescription& after);

    bool isEmpty() const noexcept { return pads.empty() && wholeBefore == wholeAfter; }

    // `kit` with this edit's settings as they were before it, or as it left them.
    KitDescription undoneOn (KitDescription kit) const;
    KitDescription redoneOn (KitDescription kit) const;

private:
    struct PadChange
    {
        size_t index;
        KitPadDescription before, after;
    };

    static KitDescription withoutPads (const KitDescription& kit);
    static void takeChanged (KitDescription& kit, const KitDescription& from, const KitDescription& to);
    static void takeChanged (KitMasterDescription& master, const KitMasterDescription& from, const KitMasterDescription& to);
    static void takeChanged (KitPadDescription& pad, const KitPadDescription& from, const KitPadDescription& to);
    KitDescription moved (KitDescription kit, bool backwards) const;

    std::vector<PadChange> pads;
    KitDescription wholeBefore, wholeAfter; // the kit-wide settings; no pads
};
