#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class FileLock;

// The hidden folder inside a folder of kits that an archive is unpacked into before its kit
// moves into place. While the import runs, it holds a lock (flock) on a file beside the folder;
// another import, in this process or another, in another PID namespace (a sandboxed host) or on
// another machine sharing the folder, removes only staging folders whose lock nobody holds. A
// process number cannot tell that: it means another process in another namespace, and a killed
// import's number is soon someone else's.
class ImportStaging
{
public:
    // Makes a fresh staging folder in `kitsFolder` (created if need be), first removing what
    // killed imports left behind.
    explicit ImportStaging (const juce::File& kitsFolder);

    // Removes the folder with all it holds, then its lock.
    ~ImportStaging();

    // Invalid when none could be made.
    const juce::File& folder() const noexcept { return staging; }

    // Removes the staging folders nobody is unpacking into. Earlier versions named theirs after
    // their process (".unpacking-<pid>-<hex>") or with digits alone (".unpacking2") and took no
    // lock: those go when their process is gone, as those versions did it. A folder still holding
    // ".previous" is never removed: an earlier version parked the user's installed kit there
    // while replacing it.
    static void removeAbandoned (const juce::File& kitsFolder);

    static constexpr const char* prefix = ".unpacking";

private:
    juce::File staging;
    std::unique_ptr<FileLock> lock; // held while the folder is there

    JUCE_DECLARE_NON_COPYABLE (ImportStaging)
};
