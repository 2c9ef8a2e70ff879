#include "CleanShutdownMark.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

bool CleanShutdownMark::takeAtLaunch() const
{
    return std::remove(path_.c_str()) == 0;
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
