#include "WholeFileWriter.h"

#include "FileLock.h"

#include <cerrno>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::Result failure (const juce::File& target, int error)
    {
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + juce::String (std::strerror (error)));
    }

    bool writeAll (int fd, const char* data, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto written = ::write (fd, data, numBytes);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                if (written == 0)
                    errno = ENOSPC;
                return false;
            }
            data += written;
            numBytes -= (size_t) written;
        }
        return true;
    }

    const juce::String temporaryPrefix = ".kovalto-", temporarySuffix = ".saving";

    bool isTemporaryName (const juce::String& name)
    {
        const auto middle = name.fromFirstOccurrenceOf (temporaryPrefix, false, false).upToLastOccurrenceOf (temporarySuffix, false, false);
        return name.startsWith (temporaryPrefix) && name.endsWith (temporarySuffix)
               && name.length() == temporaryPrefix.length() + middle.length() + temporarySuffix.length()
               && middle.isNotEmpty() && middle.length() <= 8 && middle.containsOnly ("0123456789abcdef");
    }

    // A save killed before its rename leaves its temporary file: removed at a later save into the
    // same folder, when it is a regular file of this writer's naming that no writer holds (each
    // holds a lock on its own while writing) and that has not changed for a minute (earlier
    // versions took no lock, and a writer may not have taken it yet).
    void removeLeftOverTemporaries (const juce::File& folder)
    {
        const auto now = std::time (nullptr);

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, temporaryPrefix + "*" + temporarySuffix,
                                                       juce::File::FollowSymlinks::no))
        {
            if (! isTemporaryName (file.getFileName()))
                continue;

            if (const FileLock lock (file, FileLock::Open::existing); lock.isHeld() && now - lock.lastModified() > 60)
                lock.removeFile();
        }
    }

    // The file a link leads to, through any number of links; the path itself when it is none.
    juce::File throughLinks (const juce::File& target)
    {
        auto file = target;
        for (int depth = 0; depth < 40 && file.isSymbolicLink(); ++depth)
        {
            const auto next = file.getLinkedTarget();
            if (next == file)
                break;
            file = next;
        }
        return file;
    }
}

juce::Result WholeFileWriter::write (const juce::File& requested, const void* data, size_t numBytes)
{
    const auto target = throughLinks (requested);
    const auto folder = target.getParentDirectory();

    juce::String temporaryPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        // Short whatever the target's name, so that any name the folder takes works.
        temporaryPath = folder.getFullPathName() + "/" + temporaryPrefix
                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + temporarySuffix;
        fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno != EEXIST)
            return failure (requested, errno);
    }
    if (fd < 0)
        return failure (requested, EEXIST);

    // Held until the file is renamed or removed: a later save's clean-up leaves it alone.
    ::flock (fd, LOCK_EX | LOCK_NB);

    // The old file's permissions carry over: a kit kept read-only to others stays so.
    struct stat old {};
    if (::stat (target.getFullPathName().toRawUTF8(), &old) == 0 && S_ISREG (old.st_mode))
        ::fchmod (fd, old.st_mode & 07777);

    bool ok = writeAll (fd, static_cast<const char*> (data), numBytes) && ::fsync (fd) == 0;
    int error = ok ? 0 : errno;
    if (::close (fd) != 0 && ok)
        ok = false, error = errno;

    if (ok && ::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        ok = false, error = errno;

    if (! ok)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return failure (requested, error);
    }

    // The rename itself reaches the disk with its folder.
    const int folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync (folderFd);
        ::close (folderFd);
    }

    removeLeftOverTemporaries (folder);
    return juce::Result::ok();
}
