#include "CommandLine.h"

#include "history/ScratchMount.h"
#include "protocols/DeviceAuthentication.h"

#include "../support/FileModes.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(CommandLineTest, ReadsEachOptionAndRefusesWhatItCannotUse)
{
    struct Case {
        std::vector<std::string> arguments;
        float closeAfter;
        std::string home;
        bool failed;
    };
    for (const Case& c : std::vector<Case>{
             {{}, 0.0f, "", false},
             {{"--close-after", "10", "--home", "/tmp/x"}, 10.0f, "/tmp/x", false},
             {{"--close-after", "0.5"}, 0.5f, "", false},
             {{"--close-after"}, 0.0f, "", true},
             {{"--close-after", "0"}, 0.0f, "", true},
             {{"--close-after", "-3"}, 0.0f, "", true},
             {{"--close-after", "10s"}, 0.0f, "", true},
             {{"--close-after", "nan"}, 0.0f, "", true},
             {{"--home", ""}, 0.0f, "", true},
             {{"--demo"}, 0.0f, "", true},
         }) {
        const CommandLine line = CommandLine::parse(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(!line.error.empty(), c.failed) << shown << ": " << line.error;
        if (!c.failed) {
            EXPECT_FLOAT_EQ(line.closeAfterSeconds, c.closeAfter) << shown;
            EXPECT_EQ(line.homeFolder, c.home) << shown;
        }
    }
    EXPECT_TRUE(CommandLine::parse({"--version"}).showVersion);
    EXPECT_TRUE(CommandLine::parse({"--help"}).showHelp);
}

// The help names every option the parser takes and every variable the
// program reads, so a renamed one cannot leave the help behind.
TEST(CommandLineTest, HelpNamesEveryOptionAndVariableTheProgramReads)
{
    const std::string help = CommandLine::usage();
    for (const char* word :
         {"--close-after SECONDS", "--home FOLDER", "--version", "-h, --help", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME",
          "XDG_CACHE_HOME", "LANGUAGE, LC_ALL, LC_MESSAGES, LANG", authenticationSecretsEnvironment,
          authenticationSecretsKey, "MORVANE_SCOUT_RESOURCES", "DISPLAY", "MESA_SHADER_CACHE_DIR"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    std::string line;
    for (const char c : help) {
        if (c != '\n') {
            line += c;
            continue;
        }
        EXPECT_LE(line.size(), 80u) << "fits a terminal: " << line;
        line.clear();
    }
}

TEST(CommandLineTest, HomeFolderHoldsTheStandardFolders)
{
    kite::test::TempFolder folder;
    CommandLine line;
    line.homeFolder = folder / "home";
    {
        // The folders it makes are the owner's only, whatever the umask.
        const kite::test::ScopedUmask permissive(022);
        ASSERT_EQ(line.applyHomeFolder(), "");
    }
    for (const char* made : {"home", "home/Documents", "home/cache", "home/config"})
        EXPECT_EQ(kite::test::permissionBits(folder / made), kite::test::FileMode(0700)) << made;
    for (const char* variable : {"XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        EXPECT_EQ(std::string(value).rfind(folder / "home/", 0), 0u) << variable << " = " << value;
        EXPECT_TRUE(std::filesystem::is_directory(value)) << variable;
        unsetenv(variable);
    }
}

// A documents folder that is a link to nothing is left to the launch, which
// names it on the screen with the window up, as it does for the same link
// given through XDG_DOCUMENTS_DIR; the other folders are made as usual.
TEST(CommandLineTest, ADocumentsLinkToNothingIsLeftForTheLaunchToName)
{
    kite::test::TempFolder folder;
    std::filesystem::create_directory(folder / "home");
    std::filesystem::create_directory_symlink(folder / "gone", folder / "home/Documents");
    CommandLine line;
    line.homeFolder = folder / "home";
    ASSERT_EQ(line.applyHomeFolder(), "");
    EXPECT_EQ(std::string(std::getenv("XDG_DOCUMENTS_DIR")), folder / "home/Documents");
    EXPECT_FALSE(std::filesystem::exists(folder / "gone")) << "nothing is made through the link";
    EXPECT_TRUE(std::filesystem::is_directory(folder / "home/config"));
    for (const char* variable : {"XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        unsetenv(variable);
}

// An empty home folder that takes no new folder: the program says which
// folder it could not make and why, not only that the home cannot be used.
// Root ignores permission bits, so as root the folder is a read-only mount.
TEST(CommandLineTest, AHomeFolderThatCannotBeWrittenIsRefusedWithTheReason)
{
    kite::test::TempFolder scratch;
    const std::string home = scratch / "home";
    ScratchMount disk(home, 1 << 20);
    std::string reason;
    if (disk.mounted() && disk.makeReadOnly()) {
        reason = "Read-only file system";
    } else if (::geteuid() != 0) {
        std::filesystem::create_directories(home);
        ASSERT_EQ(::chmod(home.c_str(), 0555), 0);
        reason = "Permission denied";
    } else {
        GTEST_SKIP() << disk.reason();
    }
    CommandLine line;
    line.homeFolder = home;
    EXPECT_EQ(line.applyHomeFolder(), "cannot make " + home + "/Documents: " + reason);
    ::chmod(home.c_str(), 0755);
}

} // namespace
