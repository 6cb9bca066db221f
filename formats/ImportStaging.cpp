#include "ImportStaging.h"

#include "fileaccess/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // No digit after it, so that earlier versions, which read a number there as their process's,
    // never take these folders for theirs.
    const juce::String lockedPrefix = juce::String (ImportStaging::prefix) + "-locked-";
    const juce::String lockSuffix = ".lock";

    juce::File childNamed (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + "/" + name);
    }

    bool exists (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 || errno != ENOENT;
    }

    bool holdsAReplacedKit (const juce::File& staging)
    {
        return exists (staging.getChildFile (".previous"));
    }

    // The rule of the versions that took no lock: gone with the process named in it, or, with no
    // process named, always.
    bool leftByAnEarlierVersion (const juce::String& name)
    {
        const auto rest = name.fromFirstOccurrenceOf (ImportStaging::prefix, false, false);
        if (! rest.startsWithChar ('-'))
            return rest.containsOnly ("0123456789");

        const auto pid = rest.substring (1).upToFirstOccurrenceOf ("-", false, false);
        if (pid.isEmpty() || ! pid.containsOnly ("0123456789") || pid.length() > 9)
            return false;

        return ::kill ((pid_t) pid.getIntValue(), 0) != 0 && errno == ESRCH;
    }

    void removeLockedFolder (const juce::File& folder)
    {
        const auto lockFile = childNamed (folder.getParentDirectory(), folder.getFileName() + lockSuffix);
        const FileLock lock (lockFile, FileLock::Open::existing);

        // Held: an import is unpacking into it. A lock of the wrong kind: not ours to judge. An
        // import takes its lock before it makes its folder and lets it go after removing the
        // folder, so a folder without one is nobody's.
        if (! lock.isHeld() && exists (lockFile))
            return;

        folder.deleteRecursively();
        if (! exists (folder))
            lock.removeFile();
    }
}

void ImportStaging::removeAbandoned (const juce::File& kitsFolder)
{
    for (const auto& child : kitsFolder.findChildFiles (juce::File::findDirectories, false, juce::String (prefix) + "*",
                                                        juce::File::FollowSymlinks::no))
    {
        if (child.isSymbolicLink())
            continue;

        const auto name = child.getFileName();
        if (name.startsWith (lockedPrefix))
            removeLockedFolder (child);
        else if (leftByAnEarlierVersion (name) && ! holdsAReplacedKit (child))
            child.deleteRecursively();
    }

    // Locks whose import was killed after removing its folder, or before making it.
    for (const auto& lockFile : kitsFolder.findChildFiles (juce::File::findFiles, false, lockedPrefix + "*" + lockSuffix,
                                                           juce::File::FollowSymlinks::no))
        if (! exists (childNamed (kitsFolder, lockFile.getFileName().dropLastCharacters (lockSuffix.length()))))
            FileLock (lockFile, FileLock::Open::existing).removeFile();
}

ImportStaging::ImportStaging (const juce::File& kitsFolder)
{
    if (! kitsFolder.createDirectory())
        return;

    removeAbandoned (kitsFolder);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = lockedPrefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        auto taken = std::make_unique<FileLock> (childNamed (kitsFolder, name + lockSuffix), FileLock::Open::createNew);

        if (! taken->isHeld())
        {
            const int error = taken->failure();
            if (error == EEXIST || error == EWOULDBLOCK || error == ENOENT)
                continue; // the name is taken, or a clean-up took the lock file as it was made
            return;
        }

        const auto candidate = childNamed (kitsFolder, name);
        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0755) == 0)
        {
            staging = candidate;
            lock = std::move (taken);
            return;
        }

        const int error = errno;
        taken->removeFile();
        if (error != EEXIST)
            return;
    }
}

ImportStaging::~ImportStaging()
{
    if (lock == nullptr)
        return;

    staging.deleteRecursively();
    lock->removeFile();
}
