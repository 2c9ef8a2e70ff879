#include "ShaderCacheSpace.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <filesystem>

namespace shaderCacheSpace {

namespace {

constexpr const char* disableVariable = "MESA_SHADER_CACHE_DISABLE";

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Free bytes for an unprivileged writer on the file system of folder, or of
// its nearest existing parent, since Mesa makes the folder itself; -1 when
// none can be asked.
long long freeBytes(std::filesystem::path folder)
{
    for (;;) {
        struct statvfs space {};
        if (::statvfs(folder.c_str(), &space) == 0)
            return static_cast<long long>(space.f_bavail) * static_cast<long long>(space.f_frsize);
        if (!folder.has_parent_path() || folder.parent_path() == folder)
            return -1;
        folder = folder.parent_path();
    }
}

} // namespace

std::string cacheFolder()
{
    if (std::string folder = variable("MESA_SHADER_CACHE_DIR"); !folder.empty())
        return folder;
    if (std::string folder = variable("XDG_CACHE_HOME"); !folder.empty())
        return folder;
    return variable("HOME") + "/.cache";
}

std::optional<LaunchNotice> disableCacheWhenFolderIsFull()
{
    if (std::getenv(disableVariable))
        return std::nullopt;
    const std::string folder = cacheFolder();
    const long long free = freeBytes(folder);
    if (free < 0 || static_cast<unsigned long long>(free) >= minimumFreeBytes)
        return std::nullopt;
    setenv(disableVariable, "true", 0);
    return LaunchNotice{&launch_lines::shaderCacheOff, {folder, std::to_string(free / 1024)}, false};
}

} // namespace shaderCacheSpace
