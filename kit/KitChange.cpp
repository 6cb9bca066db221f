/*
 * Works out what an edit changed between two kits and applies that difference to a third.
 * between() keeps both sides of each pad that differs, plus a pad-less copy of each kit for the
 * other settings. Undo and redo share moved(), which swaps the two sides for an undo and hands
 * them to the takeChanged() overloads.
 */
#include "KitChange.h"

#include "PadSettingFields.h"

namespace
{
    // Tests the two sides of the edit, not the current value: for an edit from 0.5 to 0.8, a value
    // since automated to 0.3 becomes 0.8; had the edit left it at 0.5, the 0.3 would stay.
    template <typename Value>
    void takeIfChanged (Value& value, const Value& from, const Value& to)
    {
        if (from != to)
            value = to;
    }
}

// The pads must go: isEmpty() and the kit-wide takeChanged() compare these copies with the full
// operator==, and a pad difference would count as a kit-wide one.
KitDescription KitChange::withoutPads (const KitDescription& kit)
{
    auto whole = kit;
    whole.pads.clear();
    return whole;
}

KitChange KitChange::between (const KitDescription& before, const KitDescription& after)
{
    KitChange change;
    change.wholeBefore = withoutPads (before);
    change.wholeAfter = withoutPads (after);

    // Stands in for a pad that one side lacks, so an added pad still at its defaults yields no
    // entry.
    const KitPadDescription absent;
    const auto count = juce::jmax (before.pads.size(), after.pads.size());

    for (size_t i = 0; i < count; ++i)
    {
        const auto& was = i < before.pads.size() ? before.pads[i] : absent;
        const auto& is = i < after.pads.size() ? after.pads[i] : absent;

        if (was != is)
            change.pads.push_back ({ i, was, is });
    }

    return change;
}

void KitChange::takeChanged (KitPadDescription& pad, const KitPadDescription& from, const KitPadDescription& to)
{
    PadSettingFields::forEach ([&] (const char*, auto field, const auto&) { takeIfChanged (pad.*field, from.*field, to.*field); });
    // The sample source moves as one value: an edit to one layer's gain carries the path and all
    // layers with it.
    takeIfChanged (pad.sample, from.sample, to.sample);

    // A setting the list above does not name: the whole pad as the edit had it.
    auto known = from;
    PadSettingFields::forEach ([&] (const char*, auto field, const auto&) { known.*field = to.*field; });
    known.sample = to.sample;
    if (known != to)
        pad = to;
}

void KitChange::takeChanged (KitMasterDescription& master, const KitMasterDescription& from, const KitMasterDescription& to)
{
    const auto forEachSetting = [] (auto&& visit) {
        using M = KitMasterDescription;
        visit (&M::volume);
        visit (&M::pan);
        visit (&M::tune);
        visit (&M::limiterEnabled);
        visit (&M::volumeOnEveryBus);
        visit (&M::panLaw);
    };
    forEachSetting ([&] (auto setting) { takeIfChanged (master.*setting, from.*setting, to.*setting); });

    // A master setting the list above does not name: the whole master section as the edit had it.
    auto known = from;
    // What still differs once the listed settings match lies outside the list. operator== has to
    // compare a setting for this to notice it.
    forEachSetting ([&] (auto setting) { known.*setting = to.*setting; });
    if (known != to)
        master = to;
}

void KitChange::takeChanged (KitDescription& kit, const KitDescription& from, const KitDescription& to)
{
    takeIfChanged (kit.numPads, from.numPads, to.numPads);
    takeIfChanged (kit.multiOut, from.multiOut, to.multiOut);
    takeChanged (kit.master, from.master, to.master);

    // A kit-wide setting the list above does not name: all of them as the edit had them.
    auto known = from;
    known.numPads = to.numPads;
    known.multiOut = to.multiOut;
    known.master = to.master;
    if (known != to)
    {
        // `to` has no pads, so assigning it would empty the kit's list.
        auto keptPads = std::move (kit.pads);
        kit = to;
        kit.pads = std::move (keptPads);
    }
}

KitDescription KitChange::moved (KitDescription kit, bool backwards) const
{
    takeChanged (kit, backwards ? wholeAfter : wholeBefore, backwards ? wholeBefore : wholeAfter);

    for (const auto& pad : pads)
    {
        // The kit may hold fewer pads than the edit saw: index 5 on a kit of 3 grows it to 6, the
        // new ones at their defaults. The list never shrinks here.
        if (pad.index >= kit.pads.size())
            kit.pads.resize (pad.index + 1);

        takeChanged (kit.pads[pad.index], backwards ? pad.after : pad.before, backwards ? pad.before : pad.after);
    }

    return kit;
}

KitDescription KitChange::undoneOn (KitDescription kit) const
{
    return moved (std::move (kit), true);
}

KitDescription KitChange::redoneOn (KitDescription kit) const
{
    return moved (std::move (kit), false);
}
