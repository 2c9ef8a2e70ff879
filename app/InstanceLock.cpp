#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// flock without blocking, again after a signal: 0, or the errno it failed with.
int lockWithoutWaiting(int fd)
{
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return locked == 0 ? 0 : errno;
}

void closeHeld(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

InstanceLock::~InstanceLock()
{
    closeHeld(fd_);
    closeHeld(folderFd_);
}

InstanceLock::Result InstanceLock::acquire(const std::string& folder)
{
    if (fd_ >= 0)
        return Result::Held;
    if (const Result folderLock = lockFolder(folder); folderLock != Result::Held)
        return folderLock;
    const std::string path = folder + fileName;
    // flock needs no write access: a folder turned read-only still shows a
    // program running on it through the file its start made.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Why the file could not be made, not that it is missing.
        reason_ = path + ": " + std::strerror(errno);
        const bool folderTakesChanges = ::access(folder.c_str(), W_OK) == 0;
        if (!folderTakesChanges)
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            closeHeld(folderFd_);
            return folderTakesChanges ? Result::Unavailable : Result::Unchangeable;
        }
    }
    if (const int failure = lockWithoutWaiting(fd); failure != 0) {
        reason_ = path + ": " + std::strerror(failure);
        ::close(fd);
        closeHeld(folderFd_);
        return failure == EWOULDBLOCK ? Result::HeldByAnother : Result::Unavailable;
    }
    fd_ = fd;
    reason_.clear();
    return Result::Held;
}

InstanceLock::Result InstanceLock::lockFolder(const std::string& folder)
{
    // The folder itself cannot be removed while the history is in it, nor
    // replaced under an open descriptor: a lock on it outlasts whatever is
    // done to the lock file's name.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        reason_ = folder + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (const int failure = lockWithoutWaiting(fd); failure != 0) {
        reason_ = folder + ": " + std::strerror(failure);
        ::close(fd);
        return failure == EWOULDBLOCK ? Result::HeldByAnother : Result::Unavailable;
    }
    folderFd_ = fd;
    return Result::Held;
}
