#pragma once

#include "KitChange.h"

#include <atomic>
#include <deque>
#include <optional>

// The edits made to a kit, to undo and redo: each a KitChange, the oldest dropped beyond the
// depth. Recording an edit drops what was undone. One thread (the message thread) records,
// undoes and redoes; requestClear may come from any (a host restoring a state on its own).
class KitEditHistory
{
public:
    static constexpr int defaultDepth = 256;

    explicit KitEditHistory (int depth = defaultDepth) : maxSteps ((size_t) juce::jmax (1, depth)) {}

    // An edit that changed nothing is not recorded, nor one made to a kit that a clear
    // requested after the count `clearsSeen` has replaced.
    void record (const KitDescription& before, const KitDescription& after, std::uint32_t clearsSeen);

    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    int numUndoSteps() const noexcept;
    int numRedoSteps() const noexcept;

    // The kit as `current` is, with the last recorded edit undone (or the last undone one
    // redone); nothing when there is none. The edit moves to the other side of the history.
    std::optional<KitDescription> undo (const KitDescription& current);
    std::optional<KitDescription> redo (const KitDescription& current);

    // Any thread: the history is empty from the next call on.
    void requestClear() noexcept;

    // How many clears have been requested so far: a recorder that sees the count change knows
    // the kit was replaced under it.
    std::uint32_t clearRequests() const noexcept { return clearCount.load(); }

private:
    void takeClearRequest() const;
    std::optional<KitDescription> step (std::deque<KitChange>& from, std::deque<KitChange>& to,
                                        const KitDescription& current, bool backwards);

    const size_t maxSteps;
    mutable std::deque<KitChange> undoSteps, redoSteps;
    std::atomic<std::uint32_t> clearCount { 0 };
    mutable std::uint32_t clearsTaken = 0;
};
