#include "CleanShutdownMark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool CleanShutdownMark::takeAtLaunch(std::string& removalFailure) const
{
    removalFailure.clear();
    // Seen first and removed then: a folder that takes no change still
    // shows the mark its last session left.
    struct stat status {};
    if (::lstat(path_.c_str(), &status) != 0)
        return false;
    if (::unlink(path_.c_str()) != 0)
        removalFailure = std::strerror(errno);
    return true;
}

bool CleanShutdownMark::leaveAtExit() const
{
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // On the disk before the process ends: a mark lost to a power cut would
    // only make the next launch keep a history that was closed anyway.
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}
