#include "appkit/Workspace.h"

#include "appkit/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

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
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

constexpr const char* mailCopyPrefix = "scout-mail-";

// flock without waiting, again after a signal.
bool lockWithoutWaiting(int fd)
{
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return locked == 0;
}

// The descriptors of this session's mail-copy folders, each holding its
// folder's lock until the process ends, however it ends.
struct HeldMailCopies {
    std::mutex mutex;
    std::vector<int> folders;
};

HeldMailCopies& heldMailCopies()
{
    static HeldMailCopies held;
    return held;
}

// Locks the new folder at path for the rest of the session; false when it
// cannot be locked, and so would be unprotected.
bool holdMailCopyFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (!lockWithoutWaiting(fd)) {
        ::close(fd);
        return false;
    }
    HeldMailCopies& held = heldMailCopies();
    const std::lock_guard lock(held.mutex);
    held.folders.push_back(fd);
    return true;
}

// Removes one folder of mail copies: only the plain files in it, by name
// relative to the folder's own descriptor, so that no link is followed. A
// folder another user owns, or whose lock a running session holds, stays.
void removeMailCopyFolder(int parent, const char* name, uid_t owner)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_uid != owner || !lockWithoutWaiting(fd)) {
        ::close(fd);
        return;
    }
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
        }
    }
    ::closedir(entries);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

std::string defaultMailCopyRoot()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] == '/' ? std::string(folder) : std::string("/tmp");
}

void removeMailCopiesLeftBehind(const std::string& root)
{
    removeMailCopiesLeftBehind(root, ::getuid());
}

void removeMailCopiesLeftBehind(const std::string& root, uid_t owner)
{
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    const size_t prefixLength = std::strlen(mailCopyPrefix);
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strncmp(entry->d_name, mailCopyPrefix, prefixLength) == 0) {
            removeMailCopyFolder(::dirfd(entries), entry->d_name, owner);
        }
    }
    ::closedir(entries);
}

bool isOpenableURL(const std::string& url)
{
    const bool control =
        std::any_of(url.begin(), url.end(), [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; });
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
                  const char* attachment, size_t size, const std::string& attachmentName,
                  const std::string& mailCopyRoot)
{
    if (!isPlainFileName(attachmentName)) {
        errno = EINVAL;
        return false;
    }
    std::string pattern = mailCopyRoot + "/" + mailCopyPrefix + "XXXXXX";
    // mkdtemp makes the folder for its owner only (0700).
    if (!mkdtemp(pattern.data())) {
        return false;
    }
    const std::string folder = pattern;
    // The mail program reads the file after xdg-email returns: it stays,
    // locked while this session runs, until a later launch removes it.
    // The folder goes; the system's reason for the failure stays in errno.
    const auto giveUp = [&folder] {
        const int reason = errno;
        ::rmdir(folder.c_str());
        errno = reason;
        return false;
    };
    if (!holdMailCopyFolder(folder)) {
        return giveUp();
    }
    const std::string path = folder + "/" + attachmentName;
    if (!writeNewFileAtPath(path, attachment, size)) {
        return giveUp();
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
    const bool sent = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
                      waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!sent) {
        std::remove(path.c_str());
        std::remove(folder.c_str());
        // No mail program took the message: the system has no reason to give.
        errno = 0;
    }
    return sent;
}

} // namespace appkit
