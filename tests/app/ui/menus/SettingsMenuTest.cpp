/*
 * Tests the settings menu from the tables behind its rows up to its effects on the shared state.
 * The plain tests check bit choices, the persistence conversion and screenshot names without a
 * menu. The fixture puts a main scene on the stage, opens the menu over it through the controller
 * and taps its buttons; results are read from the state, the usage counters and the link requests
 * recorded in calls. Because the state outlives a test, TearDown puts back what the tests change.
 */
#include "../../../support/MenusOnScene.h"
#include "DataFolder.h"
#include "MainSceneHooks.h"
#include "MenuStage.h"

#include "../../AppDelegateTestSupport.h"

#include "radio/AccessPoint.h"
#include "records/UserDefaultStore.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/StateLocks.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/menus/ConfigurationSlots.h"
#include "ui/menus/DataLogPickerViewMenu.h"
#include "ui/menus/Screenshot.h"

#include "ui/menus/SettingBitChoices.h"
#include "ui/menus/SettingsMenu.h"
#include "ui/scene/main/MainScene.h"
#include <unistd.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kite::Rect;
using menus_test::DataFolder;
using menus_test::MenuStage;

// The controller takes the kind of menu as a number; open() expects this one to give a
// SettingsMenu.
constexpr int settingsMenuType = 9;

// table, choice, stored bits: title key, selected, bits after the middle
// button.
TEST(SettingBitChoicesTable, ChoicesTitleSelectAndToggle)
{
    const SettingBitChoices* const g = &graticuleChoices;
    const SettingBitChoices* const a = &alertChoices;
    // Choice 0 stands for all bits and choice n for bit n - 1. With 31 stored, choice 4 clears the
    // bit worth 8 and leaves 23; with 15 stored, choice 5 sets the bit worth 16 and gives 31.
    // "All" counts as selected only when every bit is set, so 30 is filled up to 31 and not
    // cleared. A choice outside the table, such as 6, -1 or alert choice 3, has the "none" title,
    // is not selected and leaves the bits alone.
    const std::vector<std::tuple<const SettingBitChoices*, int, int32_t, const char*, bool, int32_t>> cases{
        {g, 0, 31, "SETTINGS_GRATICULE_ALL", true, 0},
        {g, 0, 0, "SETTINGS_GRATICULE_ALL", false, 31},
        {g, 0, 30, "SETTINGS_GRATICULE_ALL", false, 31},
        {g, 1, 31, "SETTINGS_GRATICULE_CROSSHAIRS", true, 30},
        {g, 2, 0, "SETTINGS_GRATICULE_MAJOR_TICS", false, 2},
        {g, 3, 4, "SETTINGS_GRATICULE_MINOR_TICS", true, 0},
        {g, 4, 31, "SETTINGS_GRATICULE_MAJOR_GRID", true, 23},
        {g, 5, 15, "SETTINGS_GRATICULE_MINOR_GRID", false, 31},
        {g, 6, 31, "SETTINGS_GRATICULE_NONE", false, 31},
        {g, -1, 31, "SETTINGS_GRATICULE_NONE", false, 31},
        {a, 0, 3, "SETTINGS_ALERTS_ALL", true, 0},
        {a, 0, 1, "SETTINGS_ALERTS_ALL", false, 3},
        {a, 0, 0, "SETTINGS_ALERTS_ALL", false, 3},
        {a, 1, 3, "SETTINGS_ALERTS_ON_STARTUP", true, 2},
        {a, 1, 2, "SETTINGS_ALERTS_ON_STARTUP", false, 3},
        {a, 2, 2, "SETTINGS_ALERTS_ON_DISCONNECT", true, 0},
        {a, 2, 1, "SETTINGS_ALERTS_ON_DISCONNECT", false, 3},
        {a, 3, 3, "SETTINGS_ALERTS_NONE", false, 3},
    };
    for (const auto& [table, choice, stored, key, selected, after] : cases) {
        // Several rows share a title key, so the choice and the stored bits are needed to tell
        // which one failed.
        SCOPED_TRACE(std::string(key) + " " + std::to_string(choice) + " " + std::to_string(stored));
        EXPECT_STREQ(table->titleKey(choice), key);
        EXPECT_EQ(table->isSelected(choice, stored), selected);
        EXPECT_EQ(table->pressed(choice, stored), after);
    }
}

// table, choice, step: the next choice.
TEST(SettingBitChoicesTable, ArrowsWrapAroundBothWays)
{
    // The graticule choices run from 0 to 5 and the alert choices from 0 to 2: a step up from the
    // last gives 0, a step down from 0 gives the last.
    const std::vector<std::tuple<const SettingBitChoices*, int, int, int>> cases{
        {&graticuleChoices, 5, 1, 0},  {&graticuleChoices, 0, -1, 5}, {&graticuleChoices, 2, 1, 3},
        {&graticuleChoices, 3, -1, 2}, {&alertChoices, 2, 1, 0},      {&alertChoices, 0, -1, 2},
        {&alertChoices, 1, 1, 2},
    };
    for (const auto& [table, choice, step, next] : cases)
        EXPECT_EQ(table->stepped(choice, step), next) << choice << " " << step;
}

TEST(SettingsMenuPersistence, SliderPercentAndSecondsMeetAtTheEnds)
{
    // The slider's 100 steps cover 0.1 s to 20 s, 0.199 s each. 2.0 s lies at 1.9 / 0.199 = 9.55
    // and is cut to 9.
    EXPECT_EQ(SettingsMenu::persistencePercent(2.0f), 9);
    EXPECT_EQ(SettingsMenu::persistencePercent(0.1f), 0);
    EXPECT_EQ(SettingsMenu::persistencePercent(20.0f), 99) << "truncated, as the refresh places it";
    // Seconds outside the range are held at the ends of the slider, as a percent above 100 is held
    // at 20 s below.
    EXPECT_EQ(SettingsMenu::persistencePercent(-5.0f), 0);
    EXPECT_EQ(SettingsMenu::persistencePercent(300.0f), 100);
    EXPECT_FLOAT_EQ(SettingsMenu::persistenceSeconds(0), 0.1f);
    EXPECT_FLOAT_EQ(SettingsMenu::persistenceSeconds(100), 20.0f);
    // 0.1 + 9 * 0.199 = 1.891, so 2.0 s does not survive the way to the slider and back. That is
    // why a refresh must not store the position it gives the slider.
    EXPECT_FLOAT_EQ(SettingsMenu::persistenceSeconds(9), 1.891f);
    EXPECT_FLOAT_EQ(SettingsMenu::persistenceSeconds(200), 20.0f);
}

TEST(ScreenshotNames, StampedWithTheLocalTimeAndNumberedWithinASecond)
{
    // Zeroed first, since strptime fills in just the fields its format names.
    std::tm local{};
    ASSERT_NE(strptime("2024-01-31 23:59:59", "%Y-%m-%d %H:%M:%S", &local), nullptr);
    // A negative value lets mktime find out itself whether daylight saving time applies, so the
    // local time parsed here is the one the file name shows again.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    EXPECT_EQ(screenshotFileName(when), "Tobrelin_20240131_235959.png");

    DataFolder folder;
    // Both calls ask for the same second. The second one gets the "_2" name although no file
    // exists yet, so a reservation alone is enough to take a name until it is released.
    const std::optional<std::string> first = reserveScreenshotPath(folder.path(), when);
    const std::optional<std::string> second = reserveScreenshotPath(folder.path(), when);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, folder.file("Tobrelin_20240131_235959.png"));
    EXPECT_EQ(*second, folder.file("Tobrelin_20240131_235959_2.png"));
    EXPECT_FALSE(folder.exists("Tobrelin_20240131_235959.png")) << "nothing is made before the frame is written";
    // Both names are given back, so that below only the link can stand in the way of the first
    // one.
    releaseScreenshotPath(*first);
    releaseScreenshotPath(*second);

    // A name an entry has, a dangling link included, is passed over.
    ASSERT_EQ(::symlink(folder.file("nowhere").c_str(), first->c_str()), 0);
    // Getting the "_2" name once more also shows that its release took effect; still reserved, it
    // would have been passed over as well.
    const std::optional<std::string> third = reserveScreenshotPath(folder.path(), when);
    ASSERT_TRUE(third);
    EXPECT_EQ(*third, *second);
    releaseScreenshotPath(*third);

    // A folder that cannot hold files: nothing reserved.
    EXPECT_FALSE(reserveScreenshotPath(folder.file("missing/"), when));
}

// The settings menu over the main scene, whose link hooks record, with the
// settings store in a scratch home.
class SettingsMenuTest : public MenuStage {
protected:
    void SetUp() override
    {
        // A reference of the fixture's own, matched by the release in TearDown, so that main stays
        // valid after it is removed from the stage's scene.
        main->retain();
        // The hooks go in before the scene joins the tree, so that what it asks of the link from
        // then on lands in calls.
        menus_test::recordLinkRequests(*main, calls, true);
        stage.scene->addChild(main);
        kite::test::showMenusOn(main);
    }
    void TearDown() override
    {
        // The menus go first, while the scene they are shown on is still there.
        controller->removeAllMenus();
        kite::test::hideMenus();
        // Leaving, the scene waits for a connected instrument to go.
        state.deviceConnected = false;
        stage.scene->removeChild(main, true);
        main->release();
        {
            // The locks are held for the reset of settings and traces and end with this block,
            // before the remaining fields are put back.
            StateLocks locks(state, StateLocks::all);
            state.resetSettings();
            state.resetAllTraces(false);
        }
        // The tests change these through the menu or directly, and later ones count on the values
        // set here: the graticule test starts with every bit set, the data log test with an idle
        // log.
        state.graticuleBits = AppState::allGraticuleBits;
        state.alertBits = AppState::allAlertBits;
        state.dataLogState = DataLogState::idle;
        state.captureReplayMode = false;
        state.inBackground = false;
        // A paused run would keep the next test's instrument from streaming.
        state.runState = RunState::running;
        // Tests compare some counters with fixed numbers such as 1, so no count may carry over.
        usage::clear(state);
    }

    // Shows the menu, runs a frame and 0.6 s more, and returns it ready for taps. The rows depend
    // on the display mode and on an open capture, so a test sets those before the call. The result
    // is null if no menu is open or the last one is of another type, which is why callers assert
    // on it first.
    SettingsMenu* open()
    {
        controller->showMenu(settingsMenuType, Rect(400, 0, 100, 75));
        frame();
        advance(0.6f);
        // The scene's first frames ask for the settings it starts with.
        calls.clear();
        return controller->getMenus().empty() ? nullptr : dynamic_cast<SettingsMenu*>(controller->getMenus().back());
    }

    // Null gives false, so a button that was not found reads as disabled.
    static bool isEnabled(const kite::ui::Button* button) { return button && button->isEnabled(); }

    // Declared before main, as members are built in this order: the scratch home is in place when
    // the scene is created and outlasts the fixture's other two members.
    ScratchHome home;
    MainScene* main = MainScene::create();
    // The link requests in the order they were made, such as "scan 110", "change 110" or
    // "restart".
    std::vector<std::string> calls;
};

TEST_F(SettingsMenuTest, RowsFollowTheDisplayModeAndTheOpenCapture)
{
    struct Case {
        DisplayMode displayMode;
        bool capture;
        size_t rows;
        bool persistence;
        bool configurations;
    };
    // In the spectrum display an open capture takes four rows away, 12 to 8, and the configuration
    // rows are gone. In the power display it changes nothing: 13 rows, persistence and
    // configurations included.
    for (const Case& c :
         {Case{DisplayMode::spectrum, false, 12, false, true}, Case{DisplayMode::spectrum, true, 8, false, false},
          Case{DisplayMode::power, false, 13, true, true}, Case{DisplayMode::power, true, 13, true, true}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.displayMode)) + (c.capture ? " capture" : ""));
        state.commonSettings.displayMode = c.displayMode;
        state.captureReplayMode = c.capture;
        SettingsMenu* menu = open();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(static_cast<size_t>(menu->getContentItems().size()), c.rows);
        EXPECT_EQ(menu->getPersistenceSlider() != nullptr, c.persistence);
        EXPECT_EQ(menu->hasConfigurationRows(), c.configurations);
        EXPECT_EQ(menu->findButton("load3") != nullptr, c.configurations);
        if (c.persistence) {
            const kite::Node* fourth = menu->getContentItems().at(3);
            EXPECT_EQ(fourth, menu->getPersistenceSlider()->getParent()) << "the persistence row is the fourth";
        }
        // Every row fills the content width.
        const float width = menu->getContentSize().width - menu->getMargin().left - menu->getMargin().right;
        const kite::Node* cycler = menu->getContentItems().at(1);
        // The cycler row has three children and so two gaps; their widths and both gaps together
        // must give the content width.
        float used = 2 * menu->getItemSpacing();
        for (const kite::Node* child : cycler->getChildren())
            used += child->getContentSize().width;
        EXPECT_NEAR(used, width, 0.01f);
        EXPECT_NEAR(menu->findButton("screenshot")->getContentSize().width, width, 0.01f);
        // Closed here so that the next case builds its rows from the new state.
        controller->removeAllMenus();
    }
}

TEST_F(SettingsMenuTest, OpeningAndRefreshingTheMenuStoresNothing)
{
    state.commonSettings.displayMode = DisplayMode::power;
    state.powerSettings.persistenceSeconds = 2.0f;
    // Comparing the settings as bytes catches a change to any of them, not just to the
    // persistence.
    const std::vector<uint8_t> before = menus_test::settingsBytes(state);
    SettingsMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_EQ(menus_test::settingsBytes(state), before) << "a stored 2.0 s is not turned into the slider's 1.891 s";
    // The slider stands at 9, which means 1.891 s, while the label shows the stored 2.0 s: the
    // label is written from the setting and not from the slider.
    EXPECT_EQ(menu->getPersistenceSlider()->getPercent(), 9);
    EXPECT_EQ(menu->getPersistenceLabel()->getString(), "2.0s");

    // The person moves the slider: that is stored.
    menu->getPersistenceSlider()->setPercent(100);
    // No frame runs between the move and this check, so the slider's own callback has to store the
    // value and rewrite the label.
    EXPECT_FLOAT_EQ(state.powerSettings.persistenceSeconds, 20.0f);
    EXPECT_EQ(menu->getPersistenceLabel()->getString(), "20.0s");
    menu->getPersistenceSlider()->setPercent(0);
    EXPECT_FLOAT_EQ(state.powerSettings.persistenceSeconds, 0.1f);
    EXPECT_EQ(menu->getPersistenceLabel()->getString(), "0.1s");
}

TEST_F(SettingsMenuTest, DisplayButtonsStoreAndShowTheirSettings)
{
    SettingsMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    // Read after the menu is open, so the comparison at the end covers just the taps of the loop.
    const unsigned presses = usage::value(state, usage::buttonPresses);
    // Each button's field by its offset in the stored record, and the byte
    // it stores there.
    const std::vector<std::tuple<const char*, size_t, uint8_t>> cases{
        {"dots", offsetof(CommonSettings, traceStyle), 1},
        {"lines", offsetof(CommonSettings, traceStyle), 0},
        {"mW", offsetof(CommonSettings, units), 1},
        {"dBm", offsetof(CommonSettings, units), 0},
        {"legendsOff", offsetof(CommonSettings, axisLegends), 0},
        {"legendsOn", offsetof(CommonSettings, axisLegends), 1},
    };
    // The cases come in pairs that store one value and then the other, so the second tap of a pair
    // always has a change to make.
    for (const auto& [name, offset, value] : cases) {
        SCOPED_TRACE(name);
        kite::ui::Button* button = menu->findButton(name);
        ASSERT_NE(button, nullptr);
        tapCentreOf(button);
        // Reading the byte at the offset lets one loop check fields of different types.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&state.commonSettings)[offset], value);
        // The title colour follows the stored setting at the refresh, which needs a frame.
        frame();
        EXPECT_EQ(button->getTitleColor(), MenuLayer::kTitleSelected);
    }
    EXPECT_EQ(usage::value(state, usage::buttonPresses), presses + cases.size());
}

TEST_F(SettingsMenuTest, GraticuleAndAlertRowsCycleAndToggleThroughTheirButtons)
{
    SettingsMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    kite::ui::Button* graticule = menu->findButton("graticule");
    EXPECT_EQ(graticule->getTitleText(), LOCALIZE("SETTINGS_GRATICULE_ALL"));
    EXPECT_EQ(graticule->getTitleColor(), MenuLayer::kTitleSelected);
    // All 31 bits are set, so pressing "all" clears them; the next press, from 0, sets them again.
    tapCentreOf(graticule);
    EXPECT_EQ(state.graticuleBits, 0);
    EXPECT_EQ(graticule->getTitleColor(), MenuLayer::kTitleNormal) << "refreshed at once";
    tapCentreOf(graticule);
    EXPECT_EQ(state.graticuleBits, 31);

    // From choice 0 the left arrow wraps to 5, the last one, and the right arrow wraps back to 0.
    // The arrows change the choice shown and leave the stored bits alone.
    tapCentreOf(menu->findButton("graticule<"));
    EXPECT_EQ(menu->getGraticuleChoice(), 5);
    EXPECT_EQ(graticule->getTitleText(), LOCALIZE("SETTINGS_GRATICULE_MINOR_GRID"));
    tapCentreOf(menu->findButton("graticule>"));
    EXPECT_EQ(menu->getGraticuleChoice(), 0);
    // Four steps lead to choice 4, whose bit is worth 8: 31 - 8 = 23.
    for (int i = 0; i < 4; ++i)
        tapCentreOf(menu->findButton("graticule>"));
    tapCentreOf(graticule);
    EXPECT_EQ(state.graticuleBits, 23) << "major grid off";
    EXPECT_FALSE(menu->isContentDirty()) << "the row refreshes its one button";

    kite::ui::Button* alerts = menu->findButton("alerts");
    // Two steps lead to choice 2, whose bit is worth 2; pressing it turns the stored 3 into 1.
    tapCentreOf(menu->findButton("alerts>"));
    tapCentreOf(menu->findButton("alerts>"));
    EXPECT_EQ(alerts->getTitleText(), LOCALIZE("SETTINGS_ALERTS_ON_DISCONNECT"));
    tapCentreOf(alerts);
    EXPECT_EQ(state.alertBits, 1);
    EXPECT_EQ(alerts->getTitleColor(), MenuLayer::kTitleNormal);

    // A new menu starts on "all" again.
    controller->removeAllMenus();
    // The choice shown belongs to the menu, the bits to the state: the new menu is back at choice
    // 0 although graticuleBits still holds 23.
    menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getGraticuleChoice(), 0);
    EXPECT_EQ(menu->findButton("alerts")->getTitleText(), LOCALIZE("SETTINGS_ALERTS_ALL"));
}

TEST_F(SettingsMenuTest, DataLogButtonsFollowTheInstrumentAndTheLogState)
{
    SettingsMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    kite::ui::Button* start = menu->findButton("dataStart");
    kite::ui::Button* stop = menu->findButton("dataStop");
    EXPECT_FALSE(isEnabled(start)) << "no instrument: no data log";
    EXPECT_FALSE(isEnabled(stop));
    // A tap on the disabled button must not reach the state.
    tapCentreOf(start);
    EXPECT_EQ(state.dataLogState, DataLogState::idle);

    state.deviceConnected = true;
    // A change made directly in the state does not reach the buttons by itself; the menu has to be
    // marked and a frame run.
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_TRUE(isEnabled(start));
    EXPECT_FALSE(isEnabled(stop));
    tapCentreOf(start);
    EXPECT_EQ(state.dataLogState, DataLogState::startRequested);
    EXPECT_FALSE(isEnabled(start)) << "disabled at once, before the next frame";
    EXPECT_TRUE(isEnabled(stop));
    EXPECT_EQ(usage::value(state, usage::dataLogStarts), 1u);

    // Set by hand, since no instrument streams here to turn the request into a running log. The
    // start button is disabled by now, so its handler is called directly to test its own check of
    // the state.
    state.dataLogState = DataLogState::logging;
    menu->pressDataLogStart();
    EXPECT_EQ(state.dataLogState, DataLogState::logging) << "a running log is not started again";
    tapCentreOf(stop);
    EXPECT_EQ(state.dataLogState, DataLogState::stopRequested);
    // Start is open again as soon as the stop is requested, before the log has become idle.
    EXPECT_TRUE(isEnabled(start));
    EXPECT_FALSE(isEnabled(stop));
    // A second stop leaves the pending request as it is.
    menu->pressDataLogStop();
    EXPECT_EQ(state.dataLogState, DataLogState::stopRequested);
}

TEST_F(SettingsMenuTest, ManageFilesOpensTheStoredFileMenuOverTheSettings)
{
    DataFolder folder;
    // Written before the file menu opens, so that its list contains the file.
    folder.write("Tobrelin_20240101_000000.csv");
    SettingsMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    tapCentreOf(menu->findButton("files"));
    // The file menu is added on top and the settings menu stays below it, hence two menus with the
    // new one at the back.
    ASSERT_EQ(controller->getMenus().size(), 2u);
    auto* files = dynamic_cast<DataLogPickerViewMenu*>(controller->getMenus().back());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->getFileNames(), std::vector<std::string>{"Tobrelin_20240101_000000.csv"});
}

TEST_F(SettingsMenuTest, ResetInTheSpectrumDisplayReturnsToLiveAndResendsWithAScan)
{
    // The fields below start away from what the reset must bring back: paused, a window of 60 s
    // that does not follow the end, a zoom, an access point in the table and watts as the unit.
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.spectrumSettings.viewMode = ViewMode::traces;
    state.spectrumSettings.amplitudeZoom = 1;
    state.deviceConnected = true;
    state.captureReplayMode = false;
    state.runState = RunState::paused;
    state.replayPaused = 1;
    state.displaySpanMs = 60'000;
    state.followWindowEnd = false;
    state.accessPoints.push_back(new AccessPoint);
    state.commonSettings.units = PowerUnits::watts;
    SettingsMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    tapCentreOf(menu->findButton("reset"));
    EXPECT_EQ(state.commonSettings.units, PowerUnits::dBm) << "the default settings";
    EXPECT_TRUE(state.accessPoints.empty());
    EXPECT_EQ(state.runState, RunState::running);
    EXPECT_EQ(state.replayPaused, 0);
    // Five minutes in milliseconds, in place of the 60'000 set above.
    EXPECT_EQ(state.displaySpanMs, 300'000);
    EXPECT_TRUE(state.followWindowEnd);
    EXPECT_TRUE(main->isHistoryReloadPending());
    EXPECT_FLOAT_EQ(state.amplitudeBottom, state.bandMinimumAmplitude());
    EXPECT_FLOAT_EQ(state.amplitudeTop, state.bandMaximumAmplitude()) << "the default has no zoom";
    // Exactly one request goes out, the one with a scan; a resend without a scan would be recorded
    // as "change 110".
    EXPECT_EQ(calls, std::vector<std::string>{"scan 110"});
    // No frame has run since the tap, so the mark for the next refresh is still set.
    EXPECT_TRUE(menu->isContentDirty());
}

TEST_F(SettingsMenuTest, SaveSendsNothingAndLoadOfAPowerSlotStaysQuiet)
{
    state.commonSettings.displayMode = DisplayMode::power;
    state.powerSettings.persistenceSeconds = 7.5f;
    state.accessPoints.push_back(new AccessPoint);
    SettingsMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    // Slot 2 now holds the power display and 7.5 s, which the load further down has to bring back.
    tapCentreOf(menu->findButton("save2"));
    EXPECT_TRUE(state.accessPoints.empty()) << "saving empties the traces too";
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(usage::value(state, usage::configurationSaves), 1u);

    // Back in the spectrum display, slot 2 brings the power display back
    // and nothing is sent.
    state.commonSettings.displayMode = DisplayMode::spectrum;
    // Differs from the 7.5 s in the slot, so that the load has something to restore.
    state.powerSettings.persistenceSeconds = 2.0f;
    // Unlike the reset in the spectrum display, which sets the run going again, this load has to
    // leave the pause alone.
    state.runState = RunState::paused;
    tapCentreOf(menu->findButton("load2"));
    EXPECT_EQ(state.commonSettings.displayMode, DisplayMode::power);
    EXPECT_FLOAT_EQ(state.powerSettings.persistenceSeconds, 7.5f);
    EXPECT_EQ(state.runState, RunState::paused) << "the power display keeps its run state";
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(usage::value(state, usage::configurationLoads), 1u);
}

TEST_F(SettingsMenuTest, WithoutAnInstrumentANewDemoModelRestartsTheConnection)
{
    // Slot 1 holds another demo model in the waterfall view.
    UserDefaultStore store;
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.demoSettings.demoModel = 2;
    state.spectrumSettings.viewMode = ViewMode::waterfall;
    saveConfiguration(state, store, 1);
    // The current model now differs from the 2 in the slot. With no instrument connected, that
    // difference is what makes the load restart the connection.
    state.demoSettings.demoModel = 6;
    loadConfiguration(state, store, 1, main, 1'000);
    EXPECT_EQ(state.demoSettings.demoModel, 2);
    EXPECT_EQ(calls, std::vector<std::string>{"restart"});
    EXPECT_EQ(state.windowStart, 1'000);

    // The same demo again, or an instrument connected: a resend without a
    // scan, as the waterfall has no access-point table.
    calls.clear();
    // The first load left model 2 in place, so this one finds no difference and does not restart.
    loadConfiguration(state, store, 1, main, 2'000);
    state.deviceConnected = true;
    // The model differs again, 6 against 2, but with an instrument connected the load resends the
    // settings and does not restart.
    state.demoSettings.demoModel = 6;
    loadConfiguration(state, store, 1, main, 3'000);
    EXPECT_EQ(calls, (std::vector<std::string>{"change 110", "change 110"}));
    // The last argument becomes the start of the window, with or without a scene.
    loadConfiguration(state, store, 1, nullptr, 4'000);
    EXPECT_EQ(state.windowStart, 4'000) << "no scene to reach: the state alone";
}

} // namespace
