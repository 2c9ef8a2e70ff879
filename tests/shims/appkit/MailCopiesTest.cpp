#include "appkit/Workspace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../../support/FileModes.h"
#include "../../support/TempFolder.h"

using kite::test::FileMode;
using kite::test::permissionBits;
using kite::test::TempFolder;

namespace {

// A mail program on PATH for one test that writes down the file it was
// handed and the modes of that file and its folder, then answers as told.
class FakeMailProgram {
public:
    explicit FakeMailProgram(bool answers)
    {
        const std::string script = "#!/bin/sh\n"
                                   "while [ $# -gt 0 ]; do\n"
                                   "  if [ \"$1\" = --attach ]; then\n"
                                   "    echo \"$2\" > '" +
                                   _bin / "attached" +
                                   "'\n"
                                   "    stat -c %a \"$2\" \"$(dirname \"$2\")\" >> '" +
                                   _bin / "attached" +
                                   "'\n"
                                   "  fi\n"
                                   "  shift\n"
                                   "done\n"
                                   "exit " +
                                   std::string(answers ? "0" : "1") + "\n";
        const std::string program = _bin.write("xdg-email", script);
        ::chmod(program.c_str(), 0700);
        const char* path = std::getenv("PATH");
        _savedPath = path ? std::optional<std::string>(path) : std::nullopt;
        setenv("PATH", (_bin.path() + ":/usr/bin:/bin").c_str(), 1);
    }
    ~FakeMailProgram()
    {
        if (_savedPath) {
            setenv("PATH", _savedPath->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }
    FakeMailProgram(const FakeMailProgram&) = delete;
    FakeMailProgram& operator=(const FakeMailProgram&) = delete;

    // "path\nfile-mode\nfolder-mode\n", or empty when it never ran.
    std::string attached() const { return TempFolder::read(_bin / "attached"); }

private:
    TempFolder _bin;
    std::optional<std::string> _savedPath;
};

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
// its owner opens, whatever the umask; it stays for the mail program and the
// next launch removes it. A mail program that does not answer leaves nothing.
TEST(MailCopiesTest, CopiesArePrivateAndTheNextLaunchRemovesThem)
{
    const kite::test::ScopedUmask permissive(0);
    TempFolder root;
    std::string copyFolder;
    {
        const FakeMailProgram mail(true);
        ASSERT_TRUE(appkit::composeEmail("", "Tobrelin", "", "a,b\n", 4, "log.csv", root.path()));
        const std::string attached = mail.attached();
        const std::string path = attached.substr(0, attached.find('\n'));
        EXPECT_EQ(attached.substr(path.size()), "\n600\n700\n");
        EXPECT_EQ(path.rfind(root.path() + "/scout-mail-", 0), 0u) << path;
        EXPECT_EQ(TempFolder::read(path), "a,b\n");
        copyFolder = std::filesystem::path(path).parent_path().string();
    }
    {
        const FakeMailProgram silent(false);
        EXPECT_FALSE(appkit::composeEmail("", "Tobrelin", "", "x", 1, "report.pdf", root.path()));
        EXPECT_FALSE(silent.attached().empty());
    }
    EXPECT_EQ(entriesIn(root.path()), 1u) << "the unanswered copy is gone";

    // What the next launch must leave alone: another folder, a link named
    // like a copy's folder (its target's files untouched), and a link inside
    // a copy's folder, removed without following it.
    root.write("kept/survey.csv", "keep");
    ASSERT_EQ(::symlink((root / "kept").c_str(), (root / "scout-mail-link").c_str()), 0);
    ASSERT_EQ(::mkdir((root / "scout-mail-planted").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((root / "kept/survey.csv").c_str(), (root / "scout-mail-planted/link").c_str()), 0);

    appkit::removeMailCopiesLeftBehind(root.path());
    EXPECT_EQ(permissionBits(copyFolder), FileMode::nothing());
    EXPECT_EQ(permissionBits(root / "scout-mail-planted"), FileMode::nothing());
    EXPECT_EQ(TempFolder::read(root / "kept/survey.csv"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(root / "scout-mail-link"));
    EXPECT_EQ(entriesIn(root.path()), 2u) << "only the copies' folders went";
}
