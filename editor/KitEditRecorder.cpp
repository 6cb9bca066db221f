/*
 * Turns changes of the kit into undo steps by comparing the last snapshot with the present one.
 * Both undo and redo go through take, which hands out a kit and then blocks recording until
 * applied() takes the result as the new baseline.
 */
#include "KitEditRecorder.h"

#include "engine/KovaltoProcessor.h"

KitEditRecorder::KitEditRecorder (KovaltoProcessor& processorToWatch)
    : processor (processorToWatch),
      history (processorToWatch.editHistory),
      lastSeen (processorToWatch.describeKit()),
      clearsSeen (history.clearRequests())
{
}

void KitEditRecorder::look (bool gestureGoingOn)
{
    if (applying || gestureGoingOn)
        return;

    auto now = processor.describeKit();

    if (const auto clears = history.clearRequests(); clears != clearsSeen)
        clearsSeen = clears; // a restore: what changed is no edit of the window's
    else if (touchedSinceLook)
        history.record (lastSeen, now, clearsSeen);

    lastSeen = std::move (now);
    touchedSinceLook = false;
}

std::optional<KitDescription> KitEditRecorder::take (bool undo)
{
    if (applying)
        return std::nullopt;

    // An edit not looked at yet is recorded first, so that it is the one undone.
    look (false);

    auto kit = undo ? history.undo (lastSeen) : history.redo (lastSeen);
    // With nothing to undo this stays false, so no applied() call is owed.
    applying = kit.has_value();
    return kit;
}

std::optional<KitDescription> KitEditRecorder::takeUndo()
{
    return take (true);
}

std::optional<KitDescription> KitEditRecorder::takeRedo()
{
    return take (false);
}

void KitEditRecorder::applied()
{
    applying = false;
    // Without the new baseline, the next touched look would record the undo itself as an edit.
    lastSeen = processor.describeKit();
    clearsSeen = history.clearRequests();
    touchedSinceLook = false;
}

bool KitEditRecorder::canUndo() const noexcept
{
    return history.canUndo();
}

bool KitEditRecorder::canRedo() const noexcept
{
    return history.canRedo();
}
