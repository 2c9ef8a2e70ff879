#pragma once

// Every test program runs with a home of its own. Before the first test,
// the test main (tests/support/TestMain.cpp) points HOME, the XDG folders and
// TMPDIR into a fresh temporary folder, so that nothing a test starts (the
// settings store, the documents folder, a spawned program) reaches the home
// of the person running the tests. The folders the program writes in the
// home it was started with are noted before the tests and looked at after
// each one: a test that changed them fails the whole program, naming the
// test and the paths.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kite::test {

// What a look at one path shows; two looks differ when the path came, went
// or was written.
struct PathStamp {
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    bool operator==(const PathStamp&) const = default;
};

using FolderSnapshot = std::map<std::string, PathStamp>;

// One folder to look at, with its entries (every level below it when deep).
struct WatchedFolder {
    std::string path;
    bool deep = false;
};

// The folders of `home` the program writes: its settings folder, the
// documents folder (its entries, whose list changes when a file is made
// there) and the program's own folder inside it.
inline std::vector<WatchedFolder> programFoldersOf(const std::string& home)
{
    return {{home + "/.config/morvane-scout", true},
            {home + "/.cache/morvane-scout", true},
            {home + "/Documents", false},
            {home + "/Documents/Tobrelin", true}};
}

inline void stampPath(const std::filesystem::path& path, FolderSnapshot& snapshot)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return;
    snapshot[path.string()] = {info.st_ino, info.st_size,
                               static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

// A person's documents folder can be large: the look stops after this many
// entries, which still covers every file the program itself makes.
inline constexpr size_t maximumWatchedEntries = 20000;

inline FolderSnapshot snapshotFolders(const std::vector<WatchedFolder>& folders)
{
    FolderSnapshot snapshot;
    for (const WatchedFolder& folder : folders) {
        stampPath(folder.path, snapshot);
        std::error_code error;
        if (!std::filesystem::is_directory(folder.path, error))
            continue;
        if (folder.deep) {
            std::filesystem::recursive_directory_iterator it(folder.path, error), end;
            for (; !error && it != end && snapshot.size() < maximumWatchedEntries; it.increment(error))
                stampPath(it->path(), snapshot);
        } else {
            std::filesystem::directory_iterator it(folder.path, error), end;
            for (; !error && it != end && snapshot.size() < maximumWatchedEntries; it.increment(error))
                stampPath(it->path(), snapshot);
        }
    }
    return snapshot;
}

// The paths that came, went or changed between two looks, in order.
inline std::vector<std::string> changedPaths(const FolderSnapshot& before, const FolderSnapshot& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, stamp] : before) {
        const auto found = after.find(path);
        if (found == after.end() || !(found->second == stamp))
            changed.push_back(path);
    }
    for (const auto& [path, stamp] : after)
        if (!before.contains(path))
            changed.push_back(path);
    std::sort(changed.begin(), changed.end());
    return changed;
}

// The variable through which a test program started by a test hands on the
// home its own program was started with, so that nested runs watch the same
// real home.
inline constexpr const char* startingHomeVariable = "KITE_TEST_STARTING_HOME";

// Set for a test program started again under a virtual display of its own
// (VirtualDisplay.h): only such a run keeps DISPLAY. Any other run drops the
// DISPLAY it inherited, so that its GPU context is the headless one and no
// test draws on a person's screen or on a server it did not start, which
// may be gone by the time the context is made (the context, made once per
// process, then fails for every later window session).
inline constexpr const char* ownDisplayVariable = "KITE_TEST_OWN_DISPLAY";

// The home the test program was started with (that variable, else HOME, else
// the account's home), noted by the test main before it moves HOME.
const std::string& startingHome();

// The program's own temporary folder, holding the home every test sees
// ("home") and its TMPDIR ("tmp").
const std::string& privateRoot();

} // namespace kite::test
