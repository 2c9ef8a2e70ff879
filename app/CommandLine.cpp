/*
 * Turns the argument list into a CommandLine and, as a separate step, points the process's folder
 * variables below the chosen home. parse only records what was asked: it prints nothing, touches
 * no file and reports trouble through error. applyHomeFolder then acts on homeFolder through the
 * environment, so it has to run before the platform layer reads its standard folders.
 */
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

// One folder to redirect: with --home /tmp/x, the cache row makes /tmp/x/cache and sets
// XDG_CACHE_HOME to it.
struct FolderVariable {
    const char* name;
    const char* below;
    // The launch says on screen, with the window up, what is wrong with
    // this folder: a link standing in its place is left for the launch to
    // name, as the same link given through the variable itself is.
    bool linkNamedByTheLaunch;
};

// The variables the platform layer reads its standard folders from.
constexpr std::array<FolderVariable, 3> folderVariables{{
    {"XDG_DOCUMENTS_DIR", "Documents", true},
    {"XDG_CACHE_HOME", "cache", false},
    {"XDG_CONFIG_HOME", "config", false},
}};

// Accepts a finite number above zero that fills the whole text; on failure seconds keeps its old
// value. "2.5" passes, while "5s" leaves end at the "s" and is refused, as are "nan", "0" and
// "1e50", which overflows a float to infinity.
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
    // Stops at the first error, so the message names the earliest bad argument; options read
    // before it stay set. A repeated option takes its last value.
    for (size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        const std::string_view argument = arguments[i];
        const bool takesValue = argument == "--close-after" || argument == "--home";
        // Checked before either value branch, because both read arguments[++i] without a bounds
        // check of their own.
        if (takesValue && i + 1 >= arguments.size()) {
            line.error = std::string(argument) + " needs a value";
        } else if (argument == "--close-after") {
            // The increment comes first, so the message below quotes the value and not the option.
            if (!parseSeconds(arguments[++i], line.closeAfterSeconds))
                line.error = "--close-after needs a positive number of seconds, not \"" + arguments[i] + "\"";
        } else if (argument == "--home") {
            line.homeFolder = arguments[++i];
            // An empty folder has to be refused here: applyHomeFolder takes an empty homeFolder to
            // mean no option was given and would leave the user's own folders in use.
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
    // Written by hand: a change to the options in parse or to folderVariables has to be repeated
    // here.
    return "usage: morvane-scout [--close-after SECONDS] [--home FOLDER] [--version|--help]\n"
           "\n"
           "A spectrum analyzer and Wi-Fi survey tool for the Sondu and Tavik USB radio\n"
           "analyzers. Without an instrument it plays a demo.\n"
           "\n"
           "Options:\n"
           "  --close-after SECONDS  close the window SECONDS after the launch, as its\n"
           "                         close button would\n"
           "  --home FOLDER          keep the documents, settings and caches in\n"
           "                         FOLDER/Documents, FOLDER/config and FOLDER/cache\n"
           "                         (made when missing) instead of the user's own\n"
           "  --version              print the version and exit\n"
           "  -h, --help             print this help and exit\n"
           "\n"
           "Environment:\n"
           "  XDG_DOCUMENTS_DIR      the documents folder, for captures, logs, reports and\n"
           "                         the live history (default: XDG_DOCUMENTS_DIR in\n"
           "                         $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Documents)\n"
           "  XDG_CONFIG_HOME        where morvane-scout/defaults.plist, the settings,\n"
           "                         is kept (default ~/.config)\n"
           "  XDG_CACHE_HOME         the cache folder (default ~/.cache)\n"
           "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
           "                         the first one set chooses the language: ja for\n"
           "                         Japanese, anything else (C and POSIX too) for\n"
           "                         English\n"
           "  SCOUT_DEVICE_SECRETS_FILE\n"
           "                         the secrets file the instruments of families 10\n"
           "                         and 12 authenticate with (else the setting\n"
           "                         DeviceSecretsFile)\n"
           "  MORVANE_SCOUT_RESOURCES\n"
           "                         the resource folder, in place of res/ beside the\n"
           "                         program or the installed share/morvane-scout\n"
           "  DISPLAY                the X display the window opens on\n"
           "  MESA_SHADER_CACHE_DIR  where the GL shader cache is kept; it is turned off\n"
           "                         for the session when that folder is nearly full\n";
}

// Works through the rows in order and stops at the first failure, leaving variables already set as
// they are.
std::string CommandLine::applyHomeFolder() const
{
    if (homeFolder.empty())
        return {};
    std::error_code error;
    // Resolved against the current directory now, so a later change of directory can't move the
    // folders.
    const std::filesystem::path home = std::filesystem::absolute(homeFolder, error);
    if (error)
        return error.message();
    for (const FolderVariable& variable : folderVariables) {
        const std::filesystem::path folder = home / variable.below;
        std::error_code unread;
        // is_symlink looks at the link itself, so one to nothing counts too. If the check fails it
        // gives false, and the folder is made as usual.
        const bool leftToTheLaunch = variable.linkNamedByTheLaunch && std::filesystem::is_symlink(folder, unread);
        if (!leftToTheLaunch && !createPrivateFolder(folder.string()))
            return "cannot make " + folder.string() + ": " + std::strerror(errno);
        // The 1 replaces a value inherited from the environment, so --home wins over it.
        if (setenv(variable.name, folder.c_str(), 1) != 0)
            return std::string("cannot set ") + variable.name + ": " + std::strerror(errno);
    }
    return {};
}
