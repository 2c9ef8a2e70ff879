#include "appkit/Bundle.h"
#include "appkit/FileManager.h"
#include "appkit/StandardFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "../../support/ScopedVariable.h"
#include "../../support/TempFolder.h"

using appkit::StandardFolder;

using kite::test::ScopedVariable;

TEST(StandardFolders, FromVariablesHomeAndOverrides)
{
    ScopedVariable home("HOME", "/home/tester/");
    {
        ScopedVariable documents("XDG_DOCUMENTS_DIR", nullptr);
        ScopedVariable caches("XDG_CACHE_HOME", "relative/ignored");
        ScopedVariable config("XDG_CONFIG_HOME", "/etc/xdg-tester//");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Documents), "/home/tester/Documents");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Caches), "/home/tester/.cache");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Config), "/etc/xdg-tester");

        appkit::setStandardFolderOverride(StandardFolder::Caches, "/tmp/caches/");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Caches), "/tmp/caches");
        appkit::setStandardFolderOverride(StandardFolder::Caches, "");
        EXPECT_EQ(appkit::standardFolder(StandardFolder::Caches), "/home/tester/.cache");
    }
}

TEST(Bundle, ResourcesUnderTheOverriddenRoot)
{
    kite::test::TempFolder root;
    root.write("fonts/a.ttf", "x");
    ScopedVariable resources("MORVANE_SCOUT_RESOURCES", (root.path() + "/").c_str());
    EXPECT_EQ(appkit::bundleResourceRoot(), root.path());
    EXPECT_EQ(appkit::bundlePathForResource("a.ttf", "fonts/"), root / "fonts/a.ttf");
    EXPECT_EQ(appkit::bundlePathForResource("a.ttf", "fonts"), root / "fonts/a.ttf");
    EXPECT_EQ(appkit::bundlePathForResource("fonts", ""), root / "fonts") << "folders are resources too";
    EXPECT_EQ(appkit::bundlePathForResource("b.ttf", "fonts/"), "");
    EXPECT_EQ(appkit::bundlePathForResource("", "fonts/"), "");
    EXPECT_EQ(appkit::bundleShortVersion(), MORVANE_SCOUT_VERSION);
}

TEST(Bundle, DefaultRootIsResBesideTheExecutable)
{
    ScopedVariable resources("MORVANE_SCOUT_RESOURCES", nullptr);
    const std::string root = appkit::bundleResourceRoot();
    EXPECT_EQ(root, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/res");
}

// An installed program (PREFIX/bin) has no res/ beside it and finds its
// resources in PREFIX/share/morvane-scout; a build tree's res/ wins.
TEST(Bundle, InstalledProgramFindsTheSharedDataFolder)
{
    kite::test::TempFolder prefix;
    std::filesystem::create_directories(prefix / "bin");
    EXPECT_EQ(appkit::bundleResourceRootFor(prefix / "bin"), prefix / "bin/res") << "nothing there: named as a build's";
    std::filesystem::create_directories(prefix / "share/morvane-scout");
    EXPECT_EQ(appkit::bundleResourceRootFor(prefix / "bin"),
              std::filesystem::canonical(prefix / "share/morvane-scout").string());
    std::filesystem::create_directories(prefix / "bin/res");
    EXPECT_EQ(appkit::bundleResourceRootFor(prefix / "bin"), prefix / "bin/res");
}

TEST(FileManager, AtomicWriteReplacesWholeOrNothing)
{
    kite::test::TempFolder folder;
    const std::string path = folder.write("f.txt", "old");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(appkit::writeFileAtomically(path, "new!", 4));
    EXPECT_EQ(kite::test::TempFolder::read(path), "new!");
    struct stat status {};
    stat(path.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "keeps the old file's mode";

    std::filesystem::create_directory(folder / "dir");
    folder.write("dir/inside", "keep");
    EXPECT_FALSE(appkit::writeFileAtomically(folder / "dir", "x", 1));
    EXPECT_EQ(kite::test::TempFolder::read(folder / "dir/inside"), "keep");
    EXPECT_FALSE(appkit::writeFileAtomically(folder / "missing/f", "x", 1));
    EXPECT_FALSE(appkit::writeFileAtomically("", "x", 1));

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
    EXPECT_TRUE(appkit::createDirectoryAtPath(folder / "a/b/c/"));
    folder.write("file", "");
    EXPECT_FALSE(appkit::createDirectoryAtPath(folder / "file"));
    EXPECT_FALSE(appkit::createDirectoryAtPath(folder / "file/sub"));
}
