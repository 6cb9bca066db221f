#include "FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLock::FileLock (const juce::File& lockedFile, Open how) : file (lockedFile)
{
    const auto path = file.getFullPathName().toRawUTF8();
    // Opened for writing: over NFS an exclusive flock is an fcntl lock, which needs it.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (how == Open::createNew ? O_CREAT | O_EXCL : 0);
    const int fd = ::open (path, flags, 0644);

    if (fd < 0)
    {
        error = errno;
        return;
    }

    struct stat held {}, named {};
    if (::fstat (fd, &held) != 0 || ! S_ISREG (held.st_mode))
        error = EINVAL;
    else if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    else if (::lstat (path, &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev)
        error = ENOENT;

    if (error == 0)
    {
        descriptor = fd;
        return;
    }

    // A lock file made here and not held is removed again: nobody could ever lock it to clean it.
    if (how == Open::createNew && ::lstat (path, &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
        ::unlink (path);
    ::close (fd);
}

FileLock::~FileLock()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

std::time_t FileLock::lastModified() const noexcept
{
    struct stat info {};
    return descriptor >= 0 && ::fstat (descriptor, &info) == 0 ? info.st_mtime : 0;
}

void FileLock::removeFile() const
{
    if (descriptor >= 0)
        ::unlink (file.getFullPathName().toRawUTF8());
}
