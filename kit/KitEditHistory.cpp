/*
 * Keeps the undo and redo steps as two lists of KitChange, newest at the back; undo() and redo()
 * move a step from one to the other through step(). requestClear() only raises a counter, and the
 * lists are emptied when another method next calls takeClearRequest().
 */
#include "KitEditHistory.h"

void KitEditHistory::takeClearRequest() const
{
    // Several requests since the last look cause a single clear.
    if (const auto clears = clearCount.load(); clears != clearsTaken)
    {
        clearsTaken = clears;
        undoSteps.clear();
        redoSteps.clear();
    }
}

void KitEditHistory::requestClear() noexcept
{
    ++clearCount;
}

void KitEditHistory::record (const KitDescription& before, const KitDescription& after, std::uint32_t clearsSeen)
{
    takeClearRequest();
    // Drops an edit begun before a clear: with clearsSeen at 3 and the count now 4, its `before`
    // belongs to the history already discarded.
    if (clearsSeen != clearsTaken)
        return;

    auto change = KitChange::between (before, after);
    if (change.isEmpty())
        return;

    undoSteps.push_back (std::move (change));
    // Reached only by a real change, so an edit that changed nothing keeps the redo steps.
    redoSteps.clear();

    while (undoSteps.size() > maxSteps)
        undoSteps.pop_front();
}

bool KitEditHistory::canUndo() const noexcept
{
    return numUndoSteps() > 0;
}

bool KitEditHistory::canRedo() const noexcept
{
    return numRedoSteps() > 0;
}

int KitEditHistory::numUndoSteps() const noexcept
{
    takeClearRequest();
    return (int) undoSteps.size();
}

int KitEditHistory::numRedoSteps() const noexcept
{
    takeClearRequest();
    return (int) redoSteps.size();
}

std::optional<KitDescription> KitEditHistory::step (std::deque<KitChange>& from, std::deque<KitChange>& to,
                                                    const KitDescription& current, bool backwards)
{
    takeClearRequest();

    if (from.empty())
        return std::nullopt;

    // Moved out before pop_back() destroys the element.
    auto change = std::move (from.back());
    from.pop_back();
    auto kit = backwards ? change.undoneOn (current) : change.redoneOn (current);
    to.push_back (std::move (change));
    return kit;
}

std::optional<KitDescription> KitEditHistory::undo (const KitDescription& current)
{
    return step (undoSteps, redoSteps, current, true);
}

std::optional<KitDescription> KitEditHistory::redo (const KitDescription& current)
{
    return step (redoSteps, undoSteps, current, false);
}
