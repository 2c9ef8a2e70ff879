/*
 * Checks how folder and resource lookups resolve, and what file writes leave on disk. The folder
 * and bundle tests steer the lookups through environment variables held for one scope and through
 * files in temporary trees. They repeat a lookup after each change and expect a new answer, so a
 * result cached from the first call would fail them. The file manager tests call the functions on
 * real files and then inspect the folder, because a refused write has to leave its surroundings as
 * they were.
 */
#include "appkit/Bundle.h"
#include "appkit/FileManager.h"
#include "appkit/StandardFolders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "../../support/ScopedVariable.h"
#include "../../support/TempFolder.h"

using appkit::StandardFolder;

using kite::test::ScopedVariable;

TEST(StandardFolders, FromVariablesHomeAndOverrides)
{
    // The trailing slash has to go before a name is joined on, or the results below would hold
    // "/home/tester//Documents".
    ScopedVariable home("HOME", "/home/tester/");
    {
        ScopedVariable documents("XDG_DOCUMENTS_DIR", nullptr);
        // A relative path in an XDG variable does not count, so the caches lookup falls back to
        // .cache below HOME. The config value is absolute and is used, with both of its trailing
        // slashes dropped.
        ScopedVariable caches("XDG_CACHE_HOME", "relative/ignored");
        ScopedVariable config("XDG_CONFIG_HOME", "/etc/xdg-tester//");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Documents), "/home/tester/Documents");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Caches), "/home/tester/.cache");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Config), "/etc/xdg-tester");

        // An override loses its trailing slash like a variable does. It is not tied to this scope
        // as the variables are, so the second call takes it back; otherwise later tests in the
        // same program would get /tmp/caches.
        appkit::setStandardFolderOverride(StandardFolder::Caches, "/tmp/caches/");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Caches), "/tmp/caches");
        appkit::setStandardFolderOverride(StandardFolder::Caches, "");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Caches), "/home/tester/.cache");
    }
}

// The desktop's own documents folder, as xdg-user-dir finds it: the
// environment, then user-dirs.dirs below the config folder (its "$HOME/…"
// and absolute forms), then ~/Documents. All in a temporary home.
TEST(StandardFolders, DocumentsFolderFromUserDirsFile)
{
    kite::test::TempFolder home;
    ScopedVariable homeVariable("HOME", home.path().c_str());
    ScopedVariable documents("XDG_DOCUMENTS_DIR", nullptr);
    ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    const std::string dirs = "user-dirs.dirs";
    const std::string fallback = home / "Documents";
    // A line that breaks the format is ignored as a whole and never half used: the relative,
    // unquoted and unclosed forms all end at the same fallback as having no file. The escaped case
    // holds /srv/my \"docs\"/ between its quotes and gives /srv/my "docs". In the oversized case
    // the first line alone would name $HOME/Docs, so the fallback shows that the file's size rules
    // out all of it.
    const struct {
        const char* name;
        std::string contents; // empty: no file
        std::string documents;
    } cases[] = {
        {"no file", "", fallback},
        {"the desktop's own form",
         "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\nXDG_MUSIC_DIR=\"$HOME/音楽\"\n",
         home / "ドキュメント"},
        {"absolute, escaped, trailing slash", "XDG_DOCUMENTS_DIR=\"/srv/my \\\"docs\\\"/\"\n", "/srv/my \"docs\""},
        {"the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", home / "b"},
        {"only other folders", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", fallback},
        {"relative", "XDG_DOCUMENTS_DIR=\"Docs\"\n", fallback},
        {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Docs\n", fallback},
        {"unclosed", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", fallback},
        {"commented out", "# XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", fallback},
        {"another name that starts the same", "XDG_DOCUMENTS_DIRS=\"$HOME/Docs\"\n", fallback},
        {"larger than any such file", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n" + std::string(100000, '#'), fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case wrote, so that a case without contents really runs without
        // a file.
        std::filesystem::remove_all(home / ".config");
        if (!c.contents.empty()) {
            home.write(".config/" + dirs, c.contents);
        }
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Documents), c.documents);
    }

    // The environment comes first; XDG_CONFIG_HOME moves the file.
    home.write(".config/" + dirs, "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
    // Both files stay in place for the checks that follow. They name different folders, so the
    // result tells which source was read: Papiers must lose to the variable, then to the moved
    // config folder.
    home.write("elsewhere/" + dirs, "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
    {
        ScopedVariable named("XDG_DOCUMENTS_DIR", "/srv/named");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Documents), "/srv/named");
    }
    {
        ScopedVariable moved("XDG_CONFIG_HOME", (home / "elsewhere").c_str());
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Documents), home / "Elsewhere");
    }
    // A FIFO in the file's place neither blocks nor names anything. A
    // blocking open of it waits for a writer that never comes: the lookup
    // runs on a thread of its own, and past the bound the test fails and
    // opens the writing end itself, which lets such an open return.
    const std::string fifo = home / (".config/" + dirs);
    // mkfifo fails with EEXIST while the regular file from the steps above is still there.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Shared with the thread because the test may return while the lookup is still blocked. A
    // promise on this stack frame would then be gone when the thread sets its value.
    auto lookup = std::make_shared<std::promise<std::string>>();
    std::future<std::string> found = lookup->get_future();
    // Detached, since joining a blocked thread would hang the test, and destroying a joinable one
    // ends the program. The future from std::async would not help either: its destructor waits for
    // the task.
    std::thread([lookup] { lookup->set_value(appkit::standardFolder(StandardFolder::Documents)); }).detach();
    if (found.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the documents folder's lookup still waits on the FIFO at " << fifo << " after 30 s";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (found.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return; // still blocked elsewhere: the thread is left behind
            }
            // With O_NONBLOCK this open fails with ENXIO while nobody has the FIFO open for
            // reading, so the test cannot get stuck here itself and tries again every 10 ms. Once
            // it succeeds, a reader waiting in open is released, and the close gives it end of
            // file.
            if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) {
                ::close(writer);
            }
        }
    }
    EXPECT_EQ(found.get(), fallback);
}

TEST(Bundle, ResourcesUnderTheOverriddenRoot)
{
    kite::test::TempFolder root;
    root.write("fonts/a.ttf", "x");
    ScopedVariable resources("MORVANE_SCOUT_RESOURCES", (root.path() + "/").c_str());
    EXPECT_EQ(appkit::bundleResourceRoot(), root.path());
    // The folder may come with or without its slash; both spellings must give the same path, with
    // a single separator.
    EXPECT_EQ(appkit::bundlePathForResource("a.ttf", "fonts/"), root / "fonts/a.ttf");
    EXPECT_EQ(appkit::bundlePathForResource("a.ttf", "fonts"), root / "fonts/a.ttf");
    EXPECT_EQ(appkit::bundlePathForResource("fonts", ""), root / "fonts") << "folders are resources too";
    // b.ttf was never written, so the lookup has to look at the disk and not just join the names.
    EXPECT_EQ(appkit::bundlePathForResource("b.ttf", "fonts/"), "");
    EXPECT_EQ(appkit::bundlePathForResource("", "fonts/"), "");
    EXPECT_EQ(appkit::bundleShortVersion(), MORVANE_SCOUT_VERSION);
}

TEST(Bundle, DefaultRootIsResBesideTheExecutable)
{
    ScopedVariable resources("MORVANE_SCOUT_RESOURCES", nullptr);
    const std::string root = appkit::bundleResourceRoot();
    // The expected folder comes from the running binary with links resolved, so it does not depend
    // on the working directory.
    EXPECT_EQ(root, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/res");
}

// An installed program (PREFIX/bin) has no res/ beside it and finds its
// resources in PREFIX/share/morvane-scout; a build tree's res/ wins.
TEST(Bundle, InstalledProgramFindsTheSharedDataFolder)
{
    kite::test::TempFolder prefix;
    // The three stages build on one prefix, and their order matters: res is created last, while
    // the shared folder exists, which shows that it takes precedence and is not merely the only
    // candidate.
    std::filesystem::create_directories(prefix / "bin");
    EXPECT_EQ(appkit::bundleResourceRootFor(prefix / "bin"), prefix / "bin/res") << "nothing there: named as a build's";
    std::filesystem::create_directories(prefix / "share/morvane-scout");
    // The shared folder comes back with links and dots resolved, so the expected side is made
    // canonical too. The bin/res results are compared exactly as joined.
    EXPECT_EQ(appkit::bundleResourceRootFor(prefix / "bin"),
              std::filesystem::canonical(prefix / "share/morvane-scout").string());
    std::filesystem::create_directories(prefix / "bin/res");
    EXPECT_EQ(appkit::bundleResourceRootFor(prefix / "bin"), prefix / "bin/res");
}

TEST(FileManager, AtomicWriteReplacesWholeOrNothing)
{
    kite::test::TempFolder folder;
    const std::string path = folder.write("f.txt", "old");
    // 0640 is neither the 0600 of a mkstemp file nor the 0644 usual under umask 022, so a
    // replacement that did not copy the old mode would show.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(appkit::writeFileAtomically(path, "new!", 4));
    EXPECT_EQ(kite::test::TempFolder::read(path), "new!");
    struct stat status {};
    stat(path.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "keeps the old file's mode";

    // The refusals: a target that is a folder, whose contents must survive, and a parent that does
    // not exist, which the write does not create.
    std::filesystem::create_directory(folder / "dir");
    folder.write("dir/inside", "keep");
    EXPECT_FALSE(appkit::writeFileAtomically(folder / "dir", "x", 1));
    EXPECT_EQ(kite::test::TempFolder::read(folder / "dir/inside"), "keep");
    EXPECT_FALSE(appkit::writeFileAtomically(folder / "missing/f", "x", 1));
    EXPECT_FALSE(appkit::writeFileAtomically("", "x", 1));

    // The iterator does not descend, so f.txt and dir make 2 and dir/inside is not counted. A
    // temporary file left beside either target would raise the number.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 2u) << "no temporary file is left behind";
}

TEST(FileManager, CreatesFolderChains)
{
    kite::test::TempFolder folder;
    EXPECT_TRUE(appkit::createDirectoryAtPath(folder / "a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
    // Asking for a folder that already exists succeeds, also with a trailing slash, so callers
    // need not check first.
    EXPECT_TRUE(appkit::createDirectoryAtPath(folder / "a/b/c/"));
    folder.write("file", "");
    // A plain file in the way is an error both as the last part of the path and in the middle of
    // the chain.
    EXPECT_FALSE(appkit::createDirectoryAtPath(folder / "file"));
    EXPECT_FALSE(appkit::createDirectoryAtPath(folder / "file/sub"));
}
