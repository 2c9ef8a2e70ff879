#include "CommandLine.h"

#include "../support/FileModes.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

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

TEST(CommandLineTest, HomeFolderHoldsTheStandardFolders)
{
    kite::test::TempFolder folder;
    CommandLine line;
    line.homeFolder = folder / "home";
    {
        // The folders it makes are the owner's only, whatever the umask.
        const kite::test::ScopedUmask permissive(022);
        ASSERT_TRUE(line.applyHomeFolder());
    }
    for (const char* made : {"home", "home/Documents", "home/cache", "home/config"})
        EXPECT_EQ(kite::test::permissionBits(folder / made), 0700) << made;
    for (const char* variable : {"XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        EXPECT_EQ(std::string(value).rfind(folder / "home/", 0), 0u) << variable << " = " << value;
        EXPECT_TRUE(std::filesystem::is_directory(value)) << variable;
        unsetenv(variable);
    }
}

} // namespace
