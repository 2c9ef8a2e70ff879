#include "CommandLine.h"

#include "services/AppFiles.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

struct FolderVariable {
    const char* name;
    const char* below;
};

// The variables the platform layer reads its standard folders from.
constexpr std::array<FolderVariable, 3> folderVariables{{
    {"XDG_DOCUMENTS_DIR", "Documents"},
    {"XDG_CACHE_HOME", "cache"},
    {"XDG_CONFIG_HOME", "config"},
}};

bool parseSeconds(const std::string& text, float& seconds)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0.0f)
        return false;
    seconds = value;
    return true;
}

} // namespace

CommandLine CommandLine::parse(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        const std::string_view argument = arguments[i];
        const bool takesValue = argument == "--close-after" || argument == "--home";
        if (takesValue && i + 1 >= arguments.size()) {
            line.error = std::string(argument) + " needs a value";
        } else if (argument == "--close-after") {
            if (!parseSeconds(arguments[++i], line.closeAfterSeconds))
                line.error = "--close-after needs a positive number of seconds, not \"" + arguments[i] + "\"";
        } else if (argument == "--home") {
            line.homeFolder = arguments[++i];
            if (line.homeFolder.empty())
                line.error = "--home needs a folder";
        } else if (argument == "--version") {
            line.showVersion = true;
        } else if (argument == "--help" || argument == "-h") {
            line.showHelp = true;
        } else {
            line.error = "unknown argument \"" + std::string(argument) + "\"";
        }
    }
    return line;
}

const char* CommandLine::usage()
{
    return "usage: morvane-scout [--close-after SECONDS] [--home FOLDER] [--version] [--help]\n";
}

std::string CommandLine::applyHomeFolder() const
{
    if (homeFolder.empty())
        return {};
    std::error_code error;
    const std::filesystem::path home = std::filesystem::absolute(homeFolder, error);
    if (error)
        return error.message();
    for (const FolderVariable& variable : folderVariables) {
        const std::filesystem::path folder = home / variable.below;
        if (!createPrivateFolder(folder.string()))
            return "cannot make " + folder.string() + ": " + std::strerror(errno);
        if (setenv(variable.name, folder.c_str(), 1) != 0)
            return std::string("cannot set ") + variable.name + ": " + std::strerror(errno);
    }
    return {};
}
