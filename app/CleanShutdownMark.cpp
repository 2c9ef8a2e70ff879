#include "CleanShutdownMark.h"

#include "services/SafeFileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

CleanShutdownMark::Taken CleanShutdownMark::takeAtLaunch() const
{
    // Seen first and removed then: a folder that takes no change still
    // shows the mark its last session left.
    struct stat status {};
    if (::lstat(path_.c_str(), &status) != 0)
        return {};
    if (::unlink(path_.c_str()) != 0) {
        // A folder someone made there is theirs to remove, and says nothing
        // of whether the folder takes changes.
        const int failure = errno;
        const bool folder = failure == EISDIR || S_ISDIR(status.st_mode);
        return {folder ? Taken::Outcome::Obstructed : Taken::Outcome::Unremovable, std::strerror(failure)};
    }
    return {Taken::Outcome::Removed, {}};
}

bool CleanShutdownMark::leaveAtExit() const
{
    // The folder may have existed with a mode that lets others plant a link
    // at the name: the mark is a new file of its own, made where nothing is.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return false;
    std::FILE* file = createFileExclusively(path_);
    if (!file)
        return false;
    // On the disk before the process ends: a mark lost to a power cut would
    // only make the next launch keep a history that was closed anyway.
    const bool synced = ::fsync(::fileno(file)) == 0;
    return std::fclose(file) == 0 && synced;
}
