#include "appkit/Workspace.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>

extern char** environ;

namespace appkit {

namespace {

bool hasScheme(const std::string& url, const std::string& scheme)
{
    if (url.size() <= scheme.size() || url[scheme.size()] != ':') {
        return false;
    }
    return std::equal(scheme.begin(), scheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

bool isOpenableURL(const std::string& url)
{
    const bool control = std::any_of(url.begin(), url.end(), [](char c) {
        return std::iscntrl(static_cast<unsigned char>(c)) != 0;
    });
    if (control) {
        return false;
    }
    return hasScheme(url, "http") || hasScheme(url, "https") || hasScheme(url, "mailto");
}

bool openURL(const std::string& url)
{
    if (!isOpenableURL(url)) {
        return false;
    }
    // The URL starts with its scheme, so xdg-open never takes it for an option.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // The handler may keep running as the browser itself; reap it on the
    // side so that the caller's thread is not held.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

} // namespace appkit
