// The test main's private home: every folder a test can reach through the
// environment or the standard folders lies inside it, and a test that writes
// into the home the program was started with fails its whole program.

#include "../../support/PrivateHome.h"
#include "../../support/RunCommand.h"
#include "../../support/TempFolder.h"

#include "appkit/StandardFolders.h"
#include "appkit/UserDefaults.h"
#include "platform/FileUtils.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using kite::test::TempFolder;

bool isInside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.rfind(folder + "/", 0) == 0;
}

TEST(PrivateHomeTest, EveryFolderATestReachesIsInsideTheProgramsOwn)
{
    const std::string& root = kite::test::privateRoot();
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(kite::test::startingHome().empty());
    EXPECT_FALSE(isInside(kite::test::startingHome(), root));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(isInside(value, root)) << name << "=" << value;
    }
    EXPECT_TRUE(isInside(appkit::homeFolder(), root));
    EXPECT_TRUE(isInside(appkit::standardFolder(appkit::StandardFolder::Config), root));
    EXPECT_TRUE(isInside(appkit::standardFolder(appkit::StandardFolder::Caches), root));
    EXPECT_TRUE(isInside(appkit::standardFolder(appkit::StandardFolder::Documents), root));
    EXPECT_TRUE(isInside(std::filesystem::temp_directory_path().string(), root));
}

// Runs one of the probes below in a fresh start of this program whose real
// home is `home` (with `environment`, "NAME=value ..." before it); returns
// what it printed and whether it passed.
std::string runProbe(const std::string& probe, const std::string& home, bool* passed,
                     const std::string& environment = "")
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *passed = false;
        return "cannot find this program";
    }
    const std::string command = environment + " " + kite::test::startingHomeVariable + "='" + home + "' HOME='" + home +
                                "' '" + std::string(self, static_cast<size_t>(length)) +
                                "' --gtest_also_run_disabled_tests --gtest_filter='PrivateHomeProbe.DISABLED_" + probe +
                                "' 2>&1";
    return kite::test::runCommand(command, passed);
}

// A person's home with settings of their own in it.
std::string personsSettings(const TempFolder& home)
{
    return home.write(".config/morvane-scout/defaults.plist", "<plist><dict><key>account</key>"
                                                              "<string>Alice Example</string></dict></plist>");
}

bool holdsPersonsSettings(const std::string& settings)
{
    return TempFolder::read(settings).find("Alice Example") != std::string::npos;
}

TEST(PrivateHomeTest, TheSettingsStoreSavesIntoThePrivateHome)
{
    TempFolder home;
    const std::string settings = personsSettings(home);
    bool passed = false;
    const std::string output = runProbe("SavesThroughTheSettingsStore", home.path(), &passed);
    EXPECT_TRUE(passed) << output;
    EXPECT_EQ(output.find("[  HOME    ]"), std::string::npos) << output;
    EXPECT_TRUE(holdsPersonsSettings(settings));
    EXPECT_EQ(TempFolder::read(settings).find("probe"), std::string::npos);
}

// The real home is read-only to a test program where the system gives it a
// mount namespace (as root, or a plain user through a user namespace); a
// write there fails and the person's file stays. Elsewhere, and with the
// sealing turned off, the write is caught after the test: the program
// fails, naming the test and the file.
TEST(PrivateHomeTest, AWriteIntoTheRealHomeFailsOrFailsTheProgram)
{
    {
        SCOPED_TRACE("sealed where the system allows");
        TempFolder home;
        const std::string settings = personsSettings(home);
        bool passed = false;
        const std::string output = runProbe("WritesIntoTheStartingHome", home.path(), &passed);
        if (holdsPersonsSettings(settings)) {
            EXPECT_NE(output.find("the write failed: Read-only file system"), std::string::npos) << output;
        } else {
            EXPECT_FALSE(passed) << output;
            EXPECT_NE(output.find(settings), std::string::npos) << output;
        }
    }
    {
        SCOPED_TRACE("watched");
        TempFolder home;
        const std::string settings = personsSettings(home);
        bool passed = true;
        const std::string output = runProbe("WritesIntoTheStartingHome", home.path(), &passed, "KITE_TEST_UNSEALED=1");
        EXPECT_FALSE(passed) << output;
        EXPECT_NE(output.find("PrivateHomeProbe.DISABLED_WritesIntoTheStartingHome wrote outside its private home"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find(settings), std::string::npos) << output;
    }
}

// Probes, run only by the tests above in a program of their own.
TEST(PrivateHomeProbe, DISABLED_SavesThroughTheSettingsStore)
{
    appkit::UserDefaults::resetStandard();
    appkit::UserDefaults& store = appkit::UserDefaults::standard();
    store.setObject("probe", appkit::PlistValue(std::string("written")));
    ASSERT_TRUE(store.synchronize());
    appkit::UserDefaults::resetStandard();
}

TEST(PrivateHomeProbe, DISABLED_WritesIntoTheStartingHome)
{
    const std::string settings = kite::test::startingHome() + "/.config/morvane-scout/defaults.plist";
    const int fd = ::open(settings.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        std::printf("the write failed: %s\n", std::strerror(errno));
        return;
    }
    const bool written = ::write(fd, "overwritten", 11) == 11;
    ::close(fd);
    std::printf("the write %s\n", written ? "went through" : "failed");
}

} // namespace
