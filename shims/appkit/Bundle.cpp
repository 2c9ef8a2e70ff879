/*
 * Locates the resource folder and builds paths of files in it. The environment variable is
 * consulted first on each lookup; without it, the folder is derived from the running executable's
 * own location. Path lookups go through the same root, so overriding the variable redirects them
 * all.
 */
#include "appkit/Bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace appkit {

namespace {

std::string executableFolder()
{
    char buffer[PATH_MAX];
    // readlink does not terminate the buffer, so the returned length alone marks the end of the
    // path.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return ".";
    }
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.find_last_of('/');
    // "/opt/app/bin/tool" gives "/opt/app/bin"; "/tool" has its slash at 0 and gives "/".
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::string bundleResourceRootFor(const std::string& programFolder)
{
    const std::string beside = programFolder + "/res";
    if (isFolder(beside)) {
        return beside;
    }
    const std::string installed = programFolder + "/" MORVANE_SCOUT_INSTALLED_RESOURCES;
    char resolved[PATH_MAX];
    // realpath removes the ".." of the relative install path, but needs the folder to exist.
    if (isFolder(installed) && realpath(installed.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return beside;
}

namespace {

// The folder $MORVANE_SCOUT_RESOURCES names without its trailing "/";
// empty when it is not set.
std::string namedResourceRoot()
{
    const char* root = std::getenv("MORVANE_SCOUT_RESOURCES");
    if (root == nullptr || root[0] == '\0') {
        return {};
    }
    std::string path(root);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string bundleResourceRoot()
{
    if (std::string named = namedResourceRoot(); !named.empty()) {
        return named;
    }
    // Searched once per process, so a folder created later is not noticed; the variable above is
    // still read on every call.
    static const std::string found = bundleResourceRootFor(executableFolder());
    return found;
}

BundleResourcePlaces bundleResourcePlaces()
{
    const std::string folder = executableFolder();
    // Normalised as text only, so the place can be named even when nothing exists there.
    const std::filesystem::path installed =
        std::filesystem::path(folder + "/" MORVANE_SCOUT_INSTALLED_RESOURCES).lexically_normal();
    return {namedResourceRoot(), folder + "/res", installed.string()};
}

std::string bundleShortVersion()
{
    return MORVANE_SCOUT_VERSION;
}

std::string bundlePathForResource(const std::string& name, const std::string& directory)
{
    if (name.empty()) {
        return {};
    }
    std::string path = bundleResourceRoot() + "/" + directory;
    // Adds the separator only where needed: "fonts" and "fonts/" both lead to "/fonts/" before the
    // name.
    if (!directory.empty() && directory.back() != '/') {
        path += '/';
    }
    path += name;
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? path : std::string();
}

} // namespace appkit
