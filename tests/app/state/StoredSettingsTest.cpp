#include "appkit/PropertyList.h"
#include "platform/UserDefault.h"
#include "records/UserDefaultStore.h"
#include "services/AppFiles.h"
#include "state/AppState.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../../support/FileModes.h"
#include "../../support/ScratchSettings.h"
#include "../../support/ScratchWritablePath.h"
#include "../../support/TempFolder.h"

namespace {

// Points the settings store at a temporary folder for one test and drops it
// afterwards, so that each test starts from a fresh store.
class StoredSettingsTest : public ::testing::Test {
protected:
    kite::test::TempFolder folder;
    kite::test::ScratchSettings settings{folder.path(), folder.path()};
};

TEST_F(StoredSettingsTest, FreshStoreGetsFourDefaultSlotsThatSurviveARestart)
{
    auto state = std::make_unique<AppState>();
    ASSERT_EQ(state->storedAppVersion(0), -1);
    state->resetSettings();
    for (int slot = 0; slot < 4; ++slot)
        state->saveConfiguration(slot);

    kite::test::ScratchSettings::reopen(); // what the next run reads from disk
    kite::UserDefault* defaults = kite::UserDefault::getInstance();
    for (int slot = 0; slot < 4; ++slot) {
        const std::string p = "config" + std::to_string(slot) + ".";
        EXPECT_EQ(defaults->getIntegerForKey((p + "app_version").c_str(), -1), 11);
        EXPECT_EQ(defaults->getIntegerForKey((p + "version").c_str(), -1), 7);
        EXPECT_EQ(defaults->getDataForKey((p + "spectrum_settings").c_str()).getSize(), 100);
    }

    auto next = std::make_unique<AppState>();
    next->graticuleBits = 1;
    next->accountName = "x";
    ASSERT_TRUE(next->loadConfiguration(0));
    EXPECT_EQ(next->graticuleBits, 0x1F);
    EXPECT_TRUE(next->accountName.empty());
    EXPECT_FALSE(next->referenceChannel.isValid);
    EXPECT_TRUE(next->referenceChannel.history.empty());
}

TEST_F(StoredSettingsTest, HeldReferenceRoundTripsThroughTheStore)
{
    auto state = std::make_unique<AppState>();
    state->liveChannel.appendTrace({-12.5f, -13.5f});
    state->liveChannel.processedHistory = {{0.0f, 1.0f}};
    state->liveChannel.alpha = {1.0f};
    state->grabPowerReference();
    state->accountAddress = "Harbour Road 4";
    state->saveConfiguration(2);
    kite::test::ScratchSettings::reopen();

    auto next = std::make_unique<AppState>();
    ASSERT_TRUE(next->loadConfiguration(2));
    EXPECT_TRUE(next->referenceChannel.isValid);
    EXPECT_EQ(next->referenceChannel.history, (std::vector<std::vector<float>>{{-12.5f, -13.5f}}));
    EXPECT_EQ(next->referenceChannel.maxRollPointsNeeded, 240);
    EXPECT_TRUE(next->referenceChannel.rollingHistory.empty());
    EXPECT_EQ(next->accountAddress, "Harbour Road 4");
}

// Runs body in a child process, as another program changing the settings
// while this one runs would, and waits for it.
template <typename Body>
void asAnotherProgram(Body body)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        kite::test::ScratchSettings::reopen(); // its own store, read from the file
        body();
        kite::test::ScratchSettings::reopen();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The working settings (slot 0) are written again at each change the
// person makes, and at the exit. A change another program made to a key of
// slot 0 meanwhile is not undone by them: neither one an editor saved (a
// new file renamed over the old) nor one the settings editor made through
// the program's own load and save; the next launch starts with it. A
// configuration the person saves to a slot is written whole.
TEST_F(StoredSettingsTest, AnotherProgramsChangeToTheWorkingSettingsOutlastsTheProgramsWrites)
{
    auto state = std::make_unique<AppState>();
    UserDefaultStore store;
    ASSERT_TRUE(state->replaceIncompatibleSettings(store));
    ASSERT_TRUE(state->loadConfiguration(0, store));
    state->rememberWorkingSettings();
    ASSERT_EQ(state->graticuleBits, 0x1F);
    ASSERT_EQ(state->demoSettings.demoModel, 6);

    const std::string path = folder / "morvane-scout/defaults.plist";
    asAnotherProgram([&] {
        const std::string text = kite::test::TempFolder::read(path);
        auto root = appkit::parsePropertyList(text.data(), text.size());
        ASSERT_TRUE(root);
        root->dictionary().insert_or_assign("config0.graticule", appkit::PlistValue(int64_t{7}));
        root->dictionary().insert_or_assign("config1.graticule", appkit::PlistValue(int64_t{7}));
        const std::string saved = folder.write("morvane-scout/defaults.plist~", serializePropertyList(*root));
        ASSERT_EQ(std::rename(saved.c_str(), path.c_str()), 0);
    });
    asAnotherProgram([] {
        AppState editor;
        UserDefaultStore theirs;
        ASSERT_TRUE(editor.loadConfiguration(0, theirs));
        editor.demoSettings.demoModel = 0;
        editor.saveConfiguration(0, theirs);
    });

    state->commonSettings.units = PowerUnits::watts; // a tap on Units
    EXPECT_TRUE(state->saveWorkingSettings(store, AppState::SettingsFlush::whenWritten));
    EXPECT_FALSE(state->saveWorkingSettings(store, AppState::SettingsFlush::always)) << "at the exit, nothing new";
    state->saveConfiguration(1, store);

    kite::test::ScratchSettings::reopen();
    auto next = std::make_unique<AppState>();
    ASSERT_TRUE(next->loadConfiguration(0, store));
    EXPECT_EQ(next->graticuleBits, 7);
    EXPECT_EQ(next->demoSettings.demoModel, 0);
    EXPECT_EQ(next->commonSettings.units, PowerUnits::watts);
    ASSERT_TRUE(next->loadConfiguration(1, store));
    EXPECT_EQ(next->graticuleBits, 0x1F) << "the person's save of configuration 1";

    // A setting the person changes later is the person's, whatever the
    // other program put there.
    state->graticuleBits = 3;
    EXPECT_TRUE(state->saveWorkingSettings(store, AppState::SettingsFlush::whenWritten));
    kite::test::ScratchSettings::reopen();
    ASSERT_TRUE(next->loadConfiguration(0, store));
    EXPECT_EQ(next->graticuleBits, 3);
    EXPECT_EQ(next->demoSettings.demoModel, 0);
}

TEST(AppFilesTest, FoldersAreMadeUnderTheWritablePath)
{
    kite::test::TempFolder folder;
    kite::test::ScratchWritablePath writable(folder.path());
    EXPECT_EQ(appDataDirectory(), folder.path() + "/Tobrelin/");
    EXPECT_EQ(appTempDirectory(), folder.path() + "/Tobrelin/TEMP/");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "/Tobrelin/TEMP"));

    // Made for their owner only, whatever the umask; a folder already
    // there keeps its mode.
    {
        const kite::test::ScopedUmask permissive(0);
        kite::test::TempFolder fresh;
        std::filesystem::create_directory(fresh / "Kept");
        std::filesystem::permissions(fresh / "Kept", std::filesystem::perms(0755));
        writable.point(fresh / "Kept/Documents/");
        appTempDirectory();
        for (const char* made : {"Kept/Documents", "Kept/Documents/Tobrelin", "Kept/Documents/Tobrelin/TEMP"})
            EXPECT_EQ(kite::test::permissionBits(fresh / made), kite::test::FileMode(0700)) << made;
        EXPECT_EQ(kite::test::permissionBits(fresh / "Kept"), kite::test::FileMode(0755));
    }

    // A file in the folder's place: the path still comes back.
    kite::test::TempFolder blocked;
    blocked.write("Tobrelin", "not a folder");
    writable.point(blocked.path());
    EXPECT_EQ(appTempDirectory(), blocked.path() + "/Tobrelin/TEMP/");
}

} // namespace
