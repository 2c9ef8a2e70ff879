#include "appkit/Workspace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "../../app/history/ScratchMount.h"
#include "../../support/TempFolder.h"

using kite::test::TempFolder;

namespace {

// PATH without a mail program for one test.
class NoMailProgram {
public:
    NoMailProgram()
    {
        const char* path = std::getenv("PATH");
        saved_ = path ? std::optional<std::string>(path) : std::nullopt;
        setenv("PATH", empty_.path().c_str(), 1);
    }
    ~NoMailProgram()
    {
        if (saved_) {
            setenv("PATH", saved_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }
    NoMailProgram(const NoMailProgram&) = delete;
    NoMailProgram& operator=(const NoMailProgram&) = delete;

private:
    TempFolder empty_;
    std::optional<std::string> saved_;
};

} // namespace

// A failed hand-over leaves the system's reason in errno for the alert: the
// temporary folder's own where the copy could not be made, 0 where no mail
// program took the message, so that only then is a missing mail account
// guessed.
TEST(MailFailureTest, AFailedHandOverLeavesTheSystemsReason)
{
    TempFolder root;
    const NoMailProgram noMail;
    const struct {
        const char* what;
        std::function<std::optional<std::string>(ScratchMount&)> copyRoot;
        int error;
    } cases[] = {
        {"a missing temporary folder", [&root](ScratchMount&) { return root.path() + "/missing"; }, ENOENT},
        {"a full temporary folder",
         [](ScratchMount& disk) {
             disk.fill("filler");
             return std::optional<std::string>(disk.file(""));
         },
         ENOSPC},
        {"a read-only temporary folder",
         [](ScratchMount& disk) {
             return disk.makeReadOnly() ? std::optional<std::string>(disk.file("")) : std::nullopt;
         },
         EROFS},
        {"no mail program", [&root](ScratchMount&) { return root.path(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchMount disk(root.path() + "/disk", 64 << 10);
        if (!disk.mounted() && c.error != ENOENT && c.error != 0) {
            continue;
        }
        const std::optional<std::string> copyRoot = c.copyRoot(disk);
        ASSERT_TRUE(copyRoot);
        errno = EBADF;
        const std::string bytes(16 << 10, 'x');
        EXPECT_FALSE(appkit::composeEmail("", "Tobrelin", "", bytes.data(), bytes.size(), "log.csv", *copyRoot));
        EXPECT_EQ(errno, c.error);
    }
    errno = 0;
    EXPECT_FALSE(appkit::composeEmail("", "Tobrelin", "", "x", 1, "../log.csv", root.path()));
    EXPECT_EQ(errno, EINVAL) << "a name that is not a plain file name";
}
