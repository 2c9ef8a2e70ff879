#include "appkit/Workspace.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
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

bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
           && name.find('\0') == std::string::npos;
}

bool writeAttachment(const std::string& path, const char* bytes, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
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

bool composeEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                  const char* attachment, size_t size, const std::string& attachmentName)
{
    if (!isPlainFileName(attachmentName)) {
        return false;
    }
    char folder[] = "/tmp/scout-mail-XXXXXX";
    if (!mkdtemp(folder)) {
        return false;
    }
    // The mail program reads the file after xdg-email returns: it stays.
    const std::string path = std::string(folder) + "/" + attachmentName;
    if (!writeAttachment(path, attachment, size)) {
        return false;
    }
    std::vector<std::string> arguments = {"xdg-email", "--subject", subject, "--body", body, "--attach", path};
    if (!recipient.empty()) {
        arguments.push_back("--");
        arguments.push_back(recipient);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    const bool sent = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0
                      && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!sent) {
        std::remove(path.c_str());
        std::remove(folder);
    }
    return sent;
}

} // namespace appkit
