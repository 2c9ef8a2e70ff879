#include "CleanShutdownMark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CleanShutdownMark::CleanShutdownMark(const std::string& folder, int folderDescriptor)
    : path_(folder + fileName), folder_(folderDescriptor >= 0 ? folderDescriptor : AT_FDCWD),
      name_(folderDescriptor >= 0 ? std::string(fileName) : path_)
{}

CleanShutdownMark::Taken CleanShutdownMark::takeAtLaunch() const
{
    // Seen first and removed then: a folder that takes no change still
    // shows the mark its last session left.
    struct stat status {};
    if (::fstatat(folder_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (::unlinkat(folder_, name_.c_str(), 0) != 0) {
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
    if (::unlinkat(folder_, name_.c_str(), 0) != 0 && errno != ENOENT)
        return false;
    const int file = ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    // On the disk before the process ends: a mark lost to a power cut would
    // only make the next launch keep a history that was closed anyway.
    const bool synced = ::fsync(file) == 0;
    return ::close(file) == 0 && synced;
}
