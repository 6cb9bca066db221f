#pragma once

#include "kit/KitEditHistory.h"

#include <optional>

class KovaltoProcessor;

// Turns the window's edits into steps of the processor's edit history. The window says when the
// user has touched it (a press, a wheel turn, a typed value, a load it started); the window's
// timer then has the recorder look at the kit. A change since the last look is the window's edit
// when the window was touched since, recorded as one step once no gesture is going on (a drag,
// a load, an undo being applied); any other change (host automation) is taken as it is, and a
// state restore starts from an empty history.
class KitEditRecorder
{
public:
    explicit KitEditRecorder (KovaltoProcessor& processor);

    void touched() noexcept { touchedSinceLook = true; }

    // Message thread, each timer tick, after the window has written its controls into the kit.
    void look (bool gestureGoingOn);

    // The kit with the last edit undone (or redone), for the window to apply; nothing when there
    // is none. The recorder waits, recording nothing, until applied() is called.
    std::optional<KitDescription> takeUndo();
    std::optional<KitDescription> takeRedo();
    void applied();

    bool isApplying() const noexcept { return applying; }
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;

private:
    std::optional<KitDescription> take (bool undo);

    KovaltoProcessor& processor;
    KitEditHistory& history;
    KitDescription lastSeen;
    std::uint32_t clearsSeen;
    bool touchedSinceLook = false;
    bool applying = false;
};
