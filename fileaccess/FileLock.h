#pragma once

#include <juce_core/juce_core.h>

#include <ctime>

// An exclusive lock (flock) on a regular file, taken without waiting. Work that a killed process
// may leave half done (an import's staging folder, a save's temporary file) holds one while it
// runs, so that a later clean-up removes only what nobody holds: whatever process numbers say,
// in any PID namespace, and on a folder other machines share.
class FileLock
{
public:
    enum class Open
    {
        existing, // never a link, a FIFO or a device, which are nobody's lock
        createNew // a file made for the lock; fails when the name is taken
    };

    FileLock (const juce::File& file, Open how);
    ~FileLock(); // lets go

    // Also false when the file was removed while the lock was being taken: whoever removes a lock
    // file holds its lock, so a lock held on a file still at its name is the one others look at.
    bool isHeld() const noexcept { return descriptor >= 0; }

    // Why it is not held (errno): EEXIST for a taken name, EWOULDBLOCK for a lock someone holds.
    int failure() const noexcept { return error; }

    // When the locked file last changed; 0 when not held.
    std::time_t lastModified() const noexcept;

    // Removes the locked file, lock still held.
    void removeFile() const;

private:
    const juce::File file;
    int descriptor = -1;
    int error = 0;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};
