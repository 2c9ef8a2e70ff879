#include "services/AppFiles.h"

#include "platform/FileUtils.h"

namespace {

std::string folderUnderWritablePath(const std::string& relative)
{
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::string path = files->getWritablePath() + relative;
    if (!files->isDirectoryExist(path))
        files->createDirectory(path);
    return path;
}

} // namespace

std::string appDataDirectory()
{
    return folderUnderWritablePath(std::string(projectFolderName) + "/");
}

std::string appTempDirectory()
{
    return folderUnderWritablePath(std::string(projectFolderName) + "/TEMP/");
}
