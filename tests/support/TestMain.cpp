// The main of every test program: it gives the program a home of its own
// before any test runs and fails the program when a test wrote into the home
// it was started with (see PrivateHome.h).

#include "PrivateHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kite::test {

namespace {

std::string startingHomeValue;
std::string privateRootValue;

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string accountHome()
{
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Every folder of a real home the program could write: through HOME, the
// account's home, and the XDG variables as they were at the start.
std::vector<WatchedFolder> realHomeFolders()
{
    std::vector<WatchedFolder> folders = programFoldersOf(startingHomeValue);
    if (const std::string account = accountHome(); !account.empty() && account != startingHomeValue)
        for (const WatchedFolder& folder : programFoldersOf(account))
            folders.push_back(folder);
    if (const std::string config = variable("XDG_CONFIG_HOME"); !config.empty())
        folders.push_back({config + "/morvane-scout", true});
    if (const std::string documents = variable("XDG_DOCUMENTS_DIR"); !documents.empty()) {
        folders.push_back({documents, false});
        folders.push_back({documents + "/Tobrelin", true});
    }
    return folders;
}

bool makePrivateHome()
{
    std::string base = variable("TMPDIR");
    if (base.empty() || base[0] != '/')
        base = "/tmp";
    std::string pattern = base + "/kite-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("test main: cannot make the private home");
        return false;
    }
    privateRootValue = pattern;
    const std::string home = privateRootValue + "/home";
    const std::string tmp = privateRootValue + "/tmp";
    std::error_code error;
    std::filesystem::create_directories(home, error);
    std::filesystem::create_directories(tmp, error);
    if (error) {
        std::fprintf(stderr, "test main: cannot make %s: %s\n", home.c_str(), error.message().c_str());
        return false;
    }
    setenv(startingHomeVariable, startingHomeValue.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    return true;
}

bool contains(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    const std::string outer = folder.lexically_normal().string();
    const std::string inner = path.lexically_normal().string();
    return inner == outer || inner.rfind(outer + "/", 0) == 0;
}

bool writeProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Gives this program (and what it starts) a mount namespace of its own in
// which the real home is read-only, so that a write into it fails there and
// then, whoever else writes the home meanwhile. A plain user gets the
// namespace inside a user namespace that maps only their own ids to
// themselves. A folder that holds this program, the working folder or the
// private home stays writable, and its program folders are sealed instead.
// False when the system allows no such namespace: the watch alone guards.
bool sealRealHome()
{
    if (!variable("KITE_TEST_UNSEALED").empty())
        return false;
    std::error_code error;
    std::vector<std::filesystem::path> keep{std::filesystem::current_path(error), privateRootValue};
    keep.push_back(std::filesystem::read_symlink("/proc/self/exe", error).parent_path());
    const auto keeps = [&](const std::filesystem::path& folder) {
        for (const std::filesystem::path& kept : keep)
            if (!kept.empty() && contains(folder, kept))
                return true;
        return false;
    };
    std::vector<std::string> homes{startingHomeValue};
    if (const std::string account = accountHome(); !account.empty() && account != startingHomeValue)
        homes.push_back(account);
    std::vector<std::string> seals;
    for (const std::string& home : homes) {
        if (home.empty() || home == "/" || !std::filesystem::is_directory(home, error))
            continue;
        if (!keeps(home)) {
            seals.push_back(home);
            continue;
        }
        for (const char* sub : {"/.config", "/.cache", "/.local", "/Documents"})
            if (std::filesystem::is_directory(home + sub, error) && !keeps(home + sub))
                seals.push_back(home + sub);
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
        if (const std::string folder = variable(name);
            !folder.empty() && std::filesystem::is_directory(folder, error) && !keeps(folder))
            seals.push_back(folder);
    if (seals.empty())
        return false;

    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeProcFile("/proc/self/setgroups", "deny") ||
               !writeProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
               !writeProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    bool sealed = true;
    for (const std::string& folder : seals) {
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            std::fprintf(stderr, "test main: cannot make %s read-only: %s\n", folder.c_str(), std::strerror(errno));
            sealed = false;
        }
    }
    return sealed;
}

// Looks at the real home's folders after each test and names the test that
// changed them.
class RealHomeWatch : public ::testing::EmptyTestEventListener {
public:
    explicit RealHomeWatch(std::vector<WatchedFolder> folders)
        : folders_(std::move(folders)), before_(snapshotFolders(folders_))
    {}

    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        FolderSnapshot after = snapshotFolders(folders_);
        const std::vector<std::string> changed = changedPaths(before_, after);
        if (changed.empty())
            return;
        written_ = true;
        std::fprintf(stderr, "[  HOME    ] %s.%s wrote outside its private home:\n", test.test_suite_name(),
                     test.name());
        for (const std::string& path : changed)
            std::fprintf(stderr, "[  HOME    ]   %s\n", path.c_str());
        before_ = std::move(after);
    }

    bool written() const { return written_; }

private:
    std::vector<WatchedFolder> folders_;
    FolderSnapshot before_;
    bool written_ = false;
};

} // namespace

const std::string& startingHome() { return startingHomeValue; }

const std::string& privateRoot() { return privateRootValue; }

} // namespace kite::test

int main(int argc, char** argv)
{
    using namespace kite::test;
    startingHomeValue = variable(startingHomeVariable);
    if (startingHomeValue.empty())
        startingHomeValue = variable("HOME");
    if (startingHomeValue.empty())
        startingHomeValue = accountHome();
    const std::vector<WatchedFolder> watched = realHomeFolders();

    ::testing::InitGoogleMock(&argc, argv);
    if (variable(ownDisplayVariable).empty()) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    if (!makePrivateHome())
        return 1;
    // Sealed, a write into the real home fails at once; only where the
    // system allows no sealing are its folders watched, which also sees
    // what other programs write there meanwhile.
    RealHomeWatch* watch = nullptr;
    if (!sealRealHome()) {
        watch = new RealHomeWatch(watched);
        ::testing::UnitTest::GetInstance()->listeners().Append(watch);
    }
    int result = RUN_ALL_TESTS();
    if (watch != nullptr && watch->written()) {
        std::fprintf(stderr, "[  HOME    ] FAILED: a test wrote into the real home (see above)\n");
        result = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(privateRootValue, ignored);
    return result;
}
