#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

InstanceLock::Result InstanceLock::acquire(const std::string& folder)
{
    if (fd_ >= 0)
        return Result::Held;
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
        if (fd < 0)
            return folderTakesChanges ? Result::Unavailable : Result::Unchangeable;
    }
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const bool another = errno == EWOULDBLOCK;
        reason_ = path + ": " + std::strerror(errno);
        ::close(fd);
        return another ? Result::HeldByAnother : Result::Unavailable;
    }
    fd_ = fd;
    reason_.clear();
    return Result::Held;
}
