#include "appkit/StandardFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <mutex>

namespace appkit {

namespace {

struct FolderRule {
    const char* variable;
    const char* homeRelative;
};

constexpr std::array<FolderRule, 3> rules{{
    {"XDG_DOCUMENTS_DIR", "/Documents"},
    {"XDG_CACHE_HOME", "/.cache"},
    {"XDG_CONFIG_HOME", "/.config"},
}};

std::mutex overrideMutex;
std::array<std::string, 3> overrides;

std::string absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string homeFolder()
{
    std::string home = absoluteVariable("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
            home = entry->pw_dir;
        }
    }
    return withoutTrailingSlash(home);
}

std::string standardFolder(StandardFolder folder)
{
    const auto index = static_cast<size_t>(folder);
    {
        std::lock_guard lock(overrideMutex);
        if (!overrides[index].empty()) {
            return overrides[index];
        }
    }
    std::string fromVariable = absoluteVariable(rules[index].variable);
    if (!fromVariable.empty()) {
        return withoutTrailingSlash(fromVariable);
    }
    return homeFolder() + rules[index].homeRelative;
}

void setStandardFolderOverride(StandardFolder folder, const std::string& path)
{
    std::lock_guard lock(overrideMutex);
    overrides[static_cast<size_t>(folder)] = withoutTrailingSlash(path);
}

} // namespace appkit
