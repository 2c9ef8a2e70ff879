#include "appkit/Workspace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../../support/FakeMailProgram.h"
#include "../../support/FileModes.h"
#include "../../support/TempFolder.h"

using kite::test::FakeMailProgram;
using kite::test::FileMode;
using kite::test::permissionBits;
using kite::test::TempFolder;

namespace {

size_t entriesIn(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

} // namespace

// The copy handed to the mail program is its owner's alone, in a folder only
// its owner opens, whatever the umask. A mail program that does not answer
// leaves nothing.
TEST(MailCopiesTest, CopiesArePrivateAndAnUnansweredOneIsRemoved)
{
    const kite::test::ScopedUmask permissive(0);
    TempFolder root;
    {
        const FakeMailProgram mail(true);
        ASSERT_TRUE(appkit::composeEmail("", "Tobrelin", "", "a,b\n", 4, "log.csv", root.path()));
        const std::string path = mail.attachedPath();
        EXPECT_EQ(mail.attached().substr(path.size()), "\n600\n700\n");
        EXPECT_EQ(path.rfind(root.path() + "/scout-mail-", 0), 0u) << path;
        EXPECT_EQ(TempFolder::read(path), "a,b\n");
    }
    {
        const FakeMailProgram silent(false);
        EXPECT_FALSE(appkit::composeEmail("", "Tobrelin", "", "x", 1, "report.pdf", root.path()));
        EXPECT_FALSE(silent.attached().empty());
    }
    EXPECT_EQ(entriesIn(root.path()), 1u) << "the unanswered copy is gone";
}

// A launch removes the copies of sessions that have ended, and leaves the
// copy a running session (here this process) handed to its mail program,
// which may not have read it yet. It leaves alone too another folder, a
// link named like a copy's folder (its target's files untouched), and
// removes a link inside a copy's folder without following it.
TEST(MailCopiesTest, ALaunchRemovesOnlyTheCopiesOfSessionsThatEnded)
{
    TempFolder root;
    const FakeMailProgram mail(true);
    ASSERT_TRUE(appkit::composeEmail("", "Tobrelin", "", "running", 7, "running.csv", root.path()));
    const std::string running = mail.attachedPath();
    // An ended session: a process of its own that sends and exits.
    const pid_t session = ::fork();
    ASSERT_GE(session, 0);
    if (session == 0) {
        ::_exit(appkit::composeEmail("", "Tobrelin", "", "ended", 5, "ended.csv", root.path()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(session, &status, 0), session);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string ended = mail.attachedPath();
    ASSERT_NE(ended, running);
    ASSERT_TRUE(std::filesystem::exists(ended));

    root.write("kept/survey.csv", "keep");
    ASSERT_EQ(::symlink((root / "kept").c_str(), (root / "scout-mail-link").c_str()), 0);
    ASSERT_EQ(::mkdir((root / "scout-mail-planted").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((root / "kept/survey.csv").c_str(), (root / "scout-mail-planted/link").c_str()), 0);

    appkit::removeMailCopiesLeftBehind(root.path());
    EXPECT_EQ(TempFolder::read(running), "running") << "a running session's copy stays";
    EXPECT_EQ(permissionBits(std::filesystem::path(ended).parent_path()), FileMode::nothing());
    EXPECT_EQ(permissionBits(root / "scout-mail-planted"), FileMode::nothing());
    EXPECT_EQ(TempFolder::read(root / "kept/survey.csv"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(root / "scout-mail-link"));
    EXPECT_EQ(entriesIn(root.path()), 3u) << "only the ended session's copy and the planted folder went";
}

// A folder named like a copy's that another user owns is theirs, even in a
// shared temporary folder where this user could remove its files. A plain
// user cannot give a folder away, so the same look is made as another user
// makes it, on a folder of this one's; as root, on a folder given away too.
TEST(MailCopiesTest, AnotherUsersCopyFolderStays)
{
    {
        SCOPED_TRACE("this user's copy, as another user sees it");
        TempFolder root;
        root.write("scout-mail-theirs/their.csv", "theirs");
        appkit::removeMailCopiesLeftBehind(root.path(), ::getuid() + 1);
        EXPECT_EQ(TempFolder::read(root / "scout-mail-theirs/their.csv"), "theirs");
        appkit::removeMailCopiesLeftBehind(root.path(), ::getuid());
        EXPECT_FALSE(std::filesystem::exists(root / "scout-mail-theirs")) << "its owner's look removes it";
    }
    if (::geteuid() == 0) {
        SCOPED_TRACE("a folder given to nobody");
        TempFolder root;
        root.write("scout-mail-theirs/their.csv", "theirs");
        constexpr uid_t nobody = 65534;
        ASSERT_EQ(::chown((root / "scout-mail-theirs").c_str(), nobody, nobody), 0);
        appkit::removeMailCopiesLeftBehind(root.path());
        EXPECT_EQ(TempFolder::read(root / "scout-mail-theirs/their.csv"), "theirs");
    }
}
