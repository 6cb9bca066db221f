#include "ImportStaging.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

    // The lock of `file`, taken without waiting; -1 when someone holds it, or when the file is not
    // a regular file of its own (a link, a FIFO, a device) or was removed as it was taken.
    int takeLock (const juce::File& file, int createFlags)
    {
        const auto path = file.getFullPathName().toRawUTF8();
        const int fd = ::open (path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | createFlags, 0644);
        if (fd < 0)
            return -1;

        // Whoever removes a lock file holds its lock: one still at its name after taking the
        // lock is the file another import or clean-up will look at.
        struct stat held {}, named {};
        if (::fstat (fd, &held) != 0 || ! S_ISREG (held.st_mode) || ::flock (fd, LOCK_EX | LOCK_NB) != 0
            || ::lstat (path, &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev)
        {
            ::close (fd);
            return -1;
        }

        return fd;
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
        const auto lock = childNamed (folder.getParentDirectory(), folder.getFileName() + lockSuffix);
        const int fd = takeLock (lock, 0);

        // Held: an import is unpacking into it. A lock of the wrong kind: not ours to judge. An
        // import takes its lock before it makes its folder and lets it go after removing the
        // folder, so a folder without one is nobody's.
        if (fd < 0 && exists (lock))
            return;

        folder.deleteRecursively();

        if (fd >= 0)
        {
            if (! exists (folder))
                ::unlink (lock.getFullPathName().toRawUTF8());
            ::close (fd);
        }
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
    for (const auto& lock : kitsFolder.findChildFiles (juce::File::findFiles, false, lockedPrefix + "*" + lockSuffix,
                                                       juce::File::FollowSymlinks::no))
    {
        if (exists (childNamed (kitsFolder, lock.getFileName().dropLastCharacters (lockSuffix.length()))))
            continue;

        if (const int fd = takeLock (lock, 0); fd >= 0)
        {
            ::unlink (lock.getFullPathName().toRawUTF8());
            ::close (fd);
        }
    }
}

ImportStaging::ImportStaging (const juce::File& kitsFolder)
{
    if (! kitsFolder.createDirectory())
        return;

    removeAbandoned (kitsFolder);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = lockedPrefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        const auto lock = childNamed (kitsFolder, name + lockSuffix);
        const int fd = takeLock (lock, O_CREAT | O_EXCL);

        if (fd < 0)
        {
            if (errno == EEXIST || errno == EWOULDBLOCK || errno == ENOENT)
                continue; // the name is taken, or a clean-up took the lock file as it was made
            return;
        }

        const auto candidate = childNamed (kitsFolder, name);
        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0755) == 0)
        {
            staging = candidate;
            lockFile = lock;
            lockDescriptor = fd;
            return;
        }

        const int error = errno;
        ::unlink (lock.getFullPathName().toRawUTF8());
        ::close (fd);
        if (error != EEXIST)
            return;
    }
}

ImportStaging::~ImportStaging()
{
    if (lockDescriptor < 0)
        return;

    staging.deleteRecursively();
    ::unlink (lockFile.getFullPathName().toRawUTF8());
    ::close (lockDescriptor);
}
