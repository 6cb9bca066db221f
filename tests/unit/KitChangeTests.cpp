/*
 * Checks that a KitChange carries the differences between two kits, so that undoneOn and redoneOn
 * also work on a kit that has moved on since. KitEditHistory keeps such changes up to a depth and
 * drops them when a clear is requested. A record call hands over a clearRequests value, by which
 * an edit begun before a restore is recognised.
 */
#include "kit/KitChange.h"
#include "kit/KitEditHistory.h"
#include "kit/PadSettingFields.h"

#include <gtest/gtest.h>

namespace
{
    // Another value of the same kind.
    float other (float value) { return value + 0.25f; }
    int other (int value) { return value + 1; }
    bool other (bool value) { return ! value; }
    // Exclusive or with a mask that is not zero gives a different value for any input, and this
    // mask leaves the top byte alone.
    juce::uint32 other (juce::uint32 value) { return value ^ 0x00102030u; }
    juce::String other (const juce::String& value) { return value + " 2"; }

    KitDescription kitOfTwelve()
    {
        KitDescription kit;
        kit.pads.resize ((size_t) KitDescription::maxPads);
        return kit;
    }
}

TEST (KitChange, UndoesEachPadSettingAloneAndLeavesLaterChangesOfOthers)
{
    int fields = 0;
    PadSettingFields::forEach ([&] (const char* name, auto field, const auto&) {
        SCOPED_TRACE (name);
        ++fields;
        const auto before = kitOfTwelve();
        auto after = before;
        after.pads[3].*field = other (before.pads[3].*field);
        const auto change = KitChange::between (before, after);
        ASSERT_FALSE (change.isEmpty());

        // Meanwhile the host moved another pad's setting and the same pad's sample list.
        auto now = after;
        // With a float that starts at 0.5, pads 3 and 5 both stand at 0.75 here; the undo must
        // take pad 3 back to 0.5 and leave pad 5 at 0.75.
        now.pads[5].*field = other (now.pads[5].*field);
        now.pads[3].sample.path = juce::File ("/kits/new.wav");

        auto expected = now;
        expected.pads[3].*field = before.pads[3].*field;
        EXPECT_EQ (change.undoneOn (now), expected);
        EXPECT_EQ (change.redoneOn (change.undoneOn (now)), now);
    });
    // Without this, a forEach that visited nothing would let the test pass with no check run.
    EXPECT_GE (fields, 30);
}

TEST (KitChange, CarriesEverythingTheDescriptionHolds)
{
    const auto before = kitOfTwelve();
    auto after = before;
    after.numPads = 20;
    after.multiOut = true;
    after.master.volume = 0.5f;
    after.master.pan = -0.2f;
    after.master.tune = 3.0f;
    after.master.limiterEnabled = false;
    after.master.volumeOnEveryBus = false;
    after.master.panLaw = 2;
    for (auto& pad : after.pads)
    {
        PadSettingFields::forEach ([&] (const char*, auto field, const auto&) { pad.*field = other (pad.*field); });
        pad.sample.layers.push_back ({ 0.0f, 0.5f, { { juce::File ("/kits/soft.wav"), -3.0f, 0.5f } } });
    }

    const auto change = KitChange::between (before, after);
    EXPECT_EQ (change.undoneOn (after), before);
    EXPECT_EQ (change.redoneOn (before), after);

    // An edit of nothing is no change, and the history does not keep it.
    EXPECT_TRUE (KitChange::between (after, after).isEmpty());
    KitEditHistory history;
    history.record (after, after, history.clearRequests());
    EXPECT_FALSE (history.canUndo());
}

TEST (KitEditHistory, DropsTheOldestBeyondItsDepthAndWhatARestoreReplaced)
{
    KitEditHistory history (3);
    std::vector<KitDescription> kits { kitOfTwelve() };
    for (int step = 1; step <= 5; ++step)
    {
        kits.push_back (kits.back());
        kits.back().master.tune = (float) step;
        history.record (kits[kits.size() - 2], kits.back(), history.clearRequests());
    }

    // kits[n] has tune n for n from 1 to 5, and a depth of 3 keeps the steps from 2 to 3, 3 to 4
    // and 4 to 5.
    EXPECT_EQ (history.numUndoSteps(), 3);
    auto kit = kits.back();
    for (int step = 4; step >= 2; --step)
    {
        kit = *history.undo (kit);
        EXPECT_EQ (kit, kits[(size_t) step]);
    }
    // kit is now kits[2]; the steps that led up to it were dropped, so undo returns an empty
    // optional.
    EXPECT_FALSE (history.undo (kit).has_value());
    EXPECT_EQ (history.numRedoSteps(), 3);

    // A restore requested from another thread empties both sides; an edit recorded against the
    // kit from before it is dropped.
    const auto seen = history.clearRequests();
    history.requestClear();
    EXPECT_FALSE (history.canRedo());
    history.record (kits[0], kits[1], seen);
    EXPECT_FALSE (history.canUndo());
}
