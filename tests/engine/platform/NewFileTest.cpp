#include "platform/NewFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../support/FileModes.h"
#include "../../support/RefusedRenameFlag.h"
#include "FileUtilsTestSupport.h"

using kite::FilePlacing;
using kite::test::FileMode;
using kite::test::permissionBits;
using kite::test::TempFolder;

namespace {

// Every entry of a folder but the named ones: what a write left behind.
std::vector<std::string> leftovers(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Runs the check in a fresh folder with the no-replace flag honoured, then
// with it refused as NFS refuses it.
void withTheFlagHonouredAndRefused(const std::function<void(const TempFolder&)>& check)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "flag refused" : "flag honoured");
        TempFolder folder;
        std::optional<kite::test::RefusedRenameFlag> refusal;
        if (refused) {
            refusal.emplace();
        }
        check(folder);
    }
}

} // namespace

// The no-replace move, with the flag honoured and with it refused as NFS
// refuses it: a free name is taken, an existing file or a dangling link at
// the name is never replaced, and nothing is lost either way.
TEST_F(FileUtilsTest, MoveWithoutReplacingHoldsWhereTheFlagIsRefused)
{
    withTheFlagHonouredAndRefused([this](const TempFolder& folder) {
        folder.write("a", "A");
        folder.write("taken", "T");
        folder.write("outside/target", "keep");
        ASSERT_EQ(::symlink((folder / "outside/target").c_str(), (folder / "link").c_str()), 0);
        ASSERT_EQ(::symlink((folder / "nowhere").c_str(), (folder / "dangling").c_str()), 0);

        EXPECT_TRUE(files->renameFile(folder.path() + "/", "a", "b"));
        EXPECT_EQ(TempFolder::read(folder / "b"), "A");
        EXPECT_FALSE(std::filesystem::exists(folder / "a"));

        for (const char* name : {"taken", "link", "dangling"}) {
            errno = 0;
            EXPECT_FALSE(files->renameFile(folder.path() + "/", "b", name)) << name;
            EXPECT_EQ(errno, EEXIST) << name;
        }
        EXPECT_EQ(TempFolder::read(folder / "taken"), "T");
        EXPECT_EQ(TempFolder::read(folder / "outside/target"), "keep");
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling"));
        EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
        EXPECT_EQ(TempFolder::read(folder / "b"), "A");
    });
}

// A file written for its owner: a link planted at its name is never written
// through (its target unchanged), the file is 0600 under any umask, and a
// write that does not take its name leaves nothing in the folder.
TEST_F(FileUtilsTest, NewFilesNeverWriteThroughALinkAtTheirName)
{
    const kite::test::ScopedUmask permissive(0);
    withTheFlagHonouredAndRefused([](const TempFolder& folder) {
        folder.write("outside.txt", "text outside");
        ASSERT_EQ(::symlink((folder / "outside.txt").c_str(), (folder / "shot.png").c_str()), 0);

        errno = 0;
        EXPECT_FALSE(kite::writeNewFile(folder / "shot.png", "PNG", 3));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(TempFolder::read(folder / "outside.txt"), "text outside");
        EXPECT_EQ(leftovers(folder.path()).size(), 2u) << "the temporary file is removed";

        ASSERT_TRUE(kite::writeNewFile(folder / "free.png", "PNG", 3));
        EXPECT_EQ(TempFolder::read(folder / "free.png"), "PNG");
        EXPECT_EQ(permissionBits(folder / "free.png"), FileMode(0600));

        // Replacing takes the link's place without following it.
        ASSERT_TRUE(kite::writeNewFile(folder / "shot.png", "NEW", 3, FilePlacing::replacing));
        EXPECT_FALSE(std::filesystem::is_symlink(folder / "shot.png"));
        EXPECT_EQ(TempFolder::read(folder / "shot.png"), "NEW");
        EXPECT_EQ(permissionBits(folder / "shot.png"), FileMode(0600));
        EXPECT_EQ(TempFolder::read(folder / "outside.txt"), "text outside");
        EXPECT_EQ(leftovers(folder.path()).size(), 3u);
    });
}

// A file placed early keeps taking writes under its name (a data log); one
// never placed is gone with its object.
TEST_F(FileUtilsTest, NewFileStreamsOnAfterPlacingAndVanishesUnplaced)
{
    TempFolder folder;
    {
        kite::NewFile log(folder / "log.csv");
        ASSERT_NE(log.stream(), nullptr);
        std::fputs("head\n", log.stream());
        ASSERT_TRUE(log.place());
        std::fputs("row\n", log.stream());
        EXPECT_TRUE(log.close());
    }
    EXPECT_EQ(TempFolder::read(folder / "log.csv"), "head\nrow\n");
    {
        kite::NewFile unfinished(folder / "never.png");
        ASSERT_NE(unfinished.stream(), nullptr);
        std::fputs("half", unfinished.stream());
    }
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{"log.csv"});
    errno = 0;
    kite::NewFile missing(folder / "no/such/folder/file");
    EXPECT_EQ(missing.stream(), nullptr);
    EXPECT_EQ(errno, ENOENT);
}
