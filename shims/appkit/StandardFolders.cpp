#include "appkit/StandardFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <sstream>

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

// user-dirs.dirs holds a dozen short lines; anything much larger is not
// one, and is not read whole.
constexpr size_t maxUserDirsBytes = 64 * 1024;

// The file's bytes when it is a regular file of a sane size; opened without
// blocking, so that a FIFO at its name cannot hold the launch.
std::string readUserDirsFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return {};
    }
    std::string text;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<size_t>(status.st_size) <= maxUserDirsBytes) {
        char buffer[4096];
        ssize_t got = 0;
        while (text.size() <= maxUserDirsBytes && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(got));
        }
        if (got < 0 || text.size() > maxUserDirsBytes) {
            text.clear();
        }
    }
    ::close(fd);
    return text;
}

// The folder a line `NAME="$HOME/Path"` or `NAME="/Path"` names, as
// xdg-user-dir reads it: the value is quoted, backslashes escape the next
// character, and it is either below $HOME or absolute; anything else names
// nothing.
std::string userDirsValue(const std::string& line, const std::string& name, const std::string& home)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, name.size(), name) != 0) {
        return {};
    }
    at = line.find_first_not_of(" \t", at + name.size());
    if (at == std::string::npos || line[at] != '=' || at + 1 >= line.size() || line[at + 1] != '"') {
        return {};
    }
    std::string value;
    bool closed = false;
    for (size_t i = at + 2; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (line[i] == '"') {
            closed = true;
            break;
        } else {
            value += line[i];
        }
    }
    if (!closed) {
        return {};
    }
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
        return home.empty() ? std::string() : home + value.substr(5);
    }
    return !value.empty() && value[0] == '/' ? value : std::string();
}

// The documents folder user-dirs.dirs names (the desktop writes it, in the
// desktop's language: a Japanese desktop names ~/ドキュメント); empty when
// the file or the line is missing or malformed. The last line for the name
// wins, as when the file is sourced by a shell.
std::string documentsFromUserDirs(const std::string& home)
{
    std::string config = absoluteVariable("XDG_CONFIG_HOME");
    if (config.empty()) {
        if (home.empty()) {
            return {};
        }
        config = home + "/.config";
    }
    std::istringstream lines(readUserDirsFile(withoutTrailingSlash(config) + "/user-dirs.dirs"));
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        if (std::string value = userDirsValue(line, "XDG_DOCUMENTS_DIR", home); !value.empty()) {
            found = std::move(value);
        }
    }
    return withoutTrailingSlash(found);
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
    const std::string home = homeFolder();
    if (folder == StandardFolder::Documents) {
        if (std::string named = documentsFromUserDirs(home); !named.empty()) {
            return named;
        }
    }
    return home + rules[index].homeRelative;
}

void setStandardFolderOverride(StandardFolder folder, const std::string& path)
{
    std::lock_guard lock(overrideMutex);
    overrides[static_cast<size_t>(folder)] = withoutTrailingSlash(path);
}

} // namespace appkit
