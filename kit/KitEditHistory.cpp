#include "KitEditHistory.h"

void KitEditHistory::takeClearRequest() const
{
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
    if (clearsSeen != clearsTaken)
        return;

    auto change = KitChange::between (before, after);
    if (change.isEmpty())
        return;

    undoSteps.push_back (std::move (change));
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

std::optional<KitDescription> KitEditHistory::undo (const KitDescription& current)
{
    takeClearRequest();

    if (undoSteps.empty())
        return std::nullopt;

    auto change = std::move (undoSteps.back());
    undoSteps.pop_back();
    auto kit = change.undoneOn (current);
    redoSteps.push_back (std::move (change));
    return kit;
}

std::optional<KitDescription> KitEditHistory::redo (const KitDescription& current)
{
    takeClearRequest();

    if (redoSteps.empty())
        return std::nullopt;

    auto change = std::move (redoSteps.back());
    redoSteps.pop_back();
    auto kit = change.redoneOn (current);
    undoSteps.push_back (std::move (change));
    return kit;
}
