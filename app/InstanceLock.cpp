#include "InstanceLock.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// 64-bit FNV-1a: the same path gives the same name in every build.
uint64_t pathHash(const std::string& path)
{
    constexpr uint64_t offsetBasis = 14695981039346656037ull;
    constexpr uint64_t prime = 1099511628211ull;
    uint64_t hash = offsetBasis;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= prime;
    }
    return hash;
}

// The folder's path with every link resolved, so that two roads to one
// folder give one name; the path as given when it cannot be resolved.
std::string resolvedPath(const std::string& folder)
{
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

} // namespace

InstanceLock::~InstanceLock() { releaseAll(); }

void InstanceLock::releaseAll()
{
    closeHeld(fd_);
    closeHeld(folderFd_);
    closeHeld(nameFd_);
}

InstanceLock::Result InstanceLock::acquire(const std::string& folder)
{
    if (fd_ >= 0)
        return Result::Held;
    if (const Result named = lockName(folder); named != Result::Held)
        return named;
    if (const Result folderLock = lockFolder(folder); folderLock != Result::Held) {
        closeHeld(nameFd_);
        return folderLock;
    }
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
            releaseAll();
            return folderTakesChanges ? Result::Unavailable : Result::Unchangeable;
        }
    }
    if (const int failure = lockWithoutWaiting(fd); failure != 0) {
        reason_ = path + ": " + std::strerror(failure);
        ::close(fd);
        releaseAll();
        return failure == EWOULDBLOCK ? Result::HeldByAnother : Result::Unavailable;
    }
    fd_ = fd;
    reason_.clear();
    return Result::Held;
}

InstanceLock::Result InstanceLock::lockFolder(const std::string& folder)
{
    // A lock on the folder itself outlasts whatever is done to the lock
    // file's name.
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

InstanceLock::Result InstanceLock::lockName(const std::string& folder)
{
    char name[64];
    const int length = std::snprintf(name, sizeof name, "morvane-scout-%u-%016llx", static_cast<unsigned>(::getuid()),
                                     static_cast<unsigned long long>(pathHash(resolvedPath(folder))));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || length <= 0)
        return Result::Held;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading zero byte: an abstract address, which no file stands for.
    std::memcpy(address.sun_path + 1, name, static_cast<size_t>(length));
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(length));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        const int failure = errno;
        ::close(fd);
        if (failure != EADDRINUSE)
            return Result::Held;
        reason_ = folder + ": " + std::strerror(failure);
        return Result::HeldByAnother;
    }
    nameFd_ = fd;
    return Result::Held;
}

bool InstanceLock::folderStillAt(const std::string& folder) const
{
    if (folderFd_ < 0)
        return true;
    struct stat held {};
    struct stat atPath {};
    if (::fstat(folderFd_, &held) != 0)
        return true;
    // A removed folder has no links left; a moved one is not what the path
    // names.
    if (held.st_nlink == 0)
        return false;
    return ::stat(folder.c_str(), &atPath) == 0 && atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino;
}
