/*
 * Resolves the application's data and temporary folders under the writable path and creates them,
 * one path component at a time, on each request.
 */
#include "services/AppFiles.h"

#include "platform/FileUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace {

std::string folderUnderWritablePath(const std::string& relative)
{
    const std::string path = kite::FileUtils::getInstance()->getWritablePath() + relative;
    createPrivateFolder(path);
    return path;
}

} // namespace

bool createPrivateFolder(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    std::filesystem::path made;
    // For "a/b/" this tries "a", "a/b" and "a/b/". Components that exist answer EEXIST and are
    // passed over.
    for (const std::filesystem::path& part : std::filesystem::path(path)) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also reported for a plain file of that name, so only this check proves that a
    // folder is there.
    if (std::filesystem::is_directory(path, error))
        return true;
    errno = ENOTDIR;
    return false;
}

std::string appDataDirectory() { return folderUnderWritablePath(std::string(projectFolderName) + "/"); }

std::string appTempDirectory() { return folderUnderWritablePath(std::string(projectFolderName) + "/TEMP/"); }
