/*
 * Predicts, without changing anything, whether a rename could succeed, testing folder access, the
 * name and the file system in turn.
 */
#include "history/HistoryFileMove.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int historyMoveRefusal(const std::string& path, const std::string& destination)
{
    const size_t slash = destination.rfind('/');
    // The slash is kept, so "/a" gives "/" and not an empty path.
    const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash + 1);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return errno;
    struct stat taken {};
    if (::lstat(destination.c_str(), &taken) == 0)
        return EEXIST;
    struct stat source {};
    struct stat target {};
    if (::stat(path.c_str(), &source) != 0 || ::stat(folder.c_str(), &target) != 0)
        return errno;
    return source.st_dev == target.st_dev ? 0 : EXDEV;
}
