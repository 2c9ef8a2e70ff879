/*
 * Tests the spectrum menu from its lookup tables up to taps on the open menu. The table tests
 * check the conversions between slider positions, picker rows, titles and stored values without
 * opening anything. The fixture then places the menu over a real main scene whose request hooks
 * write to a list of strings, so a test can check the state, the widgets and the exact requests
 * together. State that decides which rows exist must be set before the menu opens, and titles or
 * colours are read after a frame. The app state is shared by all tests, so each one has to put
 * back what it changes.
 */
#include "../../../support/MenusOnScene.h"
#include "MenuStage.h"

#include "../../AppDelegateTestSupport.h"

#include "records/HardwareInfo.h"
#include "records/Time.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/AttenuationTitles.h"
#include "ui/menus/SpectrumBandList.h"
#include "ui/menus/SpectrumMenu.h"
#include "ui/menus/SpectrumSliders.h"
#include "ui/scene/main/MainScene.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kite::Rect;
using menus_test::MenuStage;
using S = SpectrumSlider;

// slider, position, value stored.
TEST(SpectrumMenuTables, SliderPositionsAndTheValuesTheyStore)
{
    // The interval spans 120 seconds, cut down to a multiple of ten, and a position above 0 stores
    // at least 20. So 99 means 118.8 and stores 110, while 16 means 19.2 and stores 20. The other
    // sliders are linear, up to 3, 10 and 4.
    const std::vector<std::tuple<S, int, float>> cases{
        {S::ScanInterval, 0, 0.0f},     {S::ScanInterval, 1, 20.0f},  {S::ScanInterval, 16, 20.0f},
        {S::ScanInterval, 25, 30.0f},   {S::ScanInterval, 50, 60.0f}, {S::ScanInterval, 99, 110.0f},
        {S::ScanInterval, 100, 120.0f}, {S::HoldTime, 100, 3.0f},     {S::HoldTime, 0, 0.0f},
        {S::DecayAmount, 55, 5.5f},     {S::AverageTime, 50, 2.0f},   {S::AverageTime, 100, 4.0f},
    };
    for (const auto& [slider, percent, value] : cases)
        EXPECT_FLOAT_EQ(sliderValue(slider, percent), value) << static_cast<int>(slider) << " at " << percent;

    // Every position of a continuous slider comes back as itself, and every
    // value a position stores is shown where it is stored again.
    for (S slider : {S::ScanInterval, S::HoldTime, S::DecayAmount, S::AverageTime}) {
        for (int percent = 0; percent <= 100; ++percent) {
            const float stored = sliderValue(slider, percent);
            const int shown = sliderPercent(slider, stored);
            // The stored values are compared, not the positions, because several interval
            // positions share one value: 1 and 16 both store 20, so they cannot both come back as
            // themselves.
            EXPECT_EQ(sliderValue(slider, shown), stored) << static_cast<int>(slider) << " at " << percent;
            // The other three store a different value at each percent, so the position itself must
            // survive the round trip.
            if (slider != S::ScanInterval) {
                EXPECT_EQ(shown, percent) << static_cast<int>(slider);
            }
        }
    }
    // Stored values off the grid, out of range or not a number.
    const std::vector<std::tuple<S, float, int>> shown{
        {S::ScanInterval, 60.0f, 50},   {S::ScanInterval, 120.0f, 100}, {S::ScanInterval, 30.0f, 25},
        {S::ScanInterval, 500.0f, 100}, {S::ScanInterval, -3.0f, 0},    {S::HoldTime, 1.0f, 33},
        {S::DecayAmount, NAN, 0},       {S::AverageTime, 9.0f, 100},
    };
    // Out-of-range values stop at the ends, 500 at 100 and -3 at 0. A hold time of 1 is a third of
    // 3 and shows as 33. NaN needs its own answer of 0, since converting it to an integer is
    // undefined.
    for (const auto& [slider, value, percent] : shown)
        EXPECT_EQ(sliderPercent(slider, value), percent) << static_cast<int>(slider) << " " << value;

    // An interval of 0 is shown as a word instead of a number, and other intervals have no
    // decimals, unlike the three sliders below.
    EXPECT_EQ(sliderValueText(S::ScanInterval, 0.0f), LOCALIZE("SPECTRUM_MENU_REFRESH_ALWAYS"));
    EXPECT_EQ(sliderValueText(S::ScanInterval, 30.0f), "30s");
    EXPECT_EQ(sliderValueText(S::HoldTime, 3.0f), "3.00s");
    EXPECT_EQ(sliderValueText(S::DecayAmount, 5.5f), "5.50dBm");
    EXPECT_EQ(sliderValueText(S::AverageTime, 1.0f), "1.00s");
}

TEST(SpectrumMenuTables, BandListFollowsTheInstrumentsFlags)
{
    HardwareInfo h;
    h.supports2p4GHz = h.supports5GHz = 1;
    h.supportsSubGhz = h.supports900MHz = h.supports315MHz = h.supports433MHz = 1;
    const std::vector<BandChoice> all = bandChoices(h);
    // Rows are the two Wi-Fi bands at 0 and 1, the sub-GHz regions from 2, then 315 MHz at 8 and
    // 433 MHz at 9. Other tests pick bands by these row numbers.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_STREQ(all[4].titleKey, "SPECTRUM_MENU_BAND_900MHZ_EUROPE");
    EXPECT_EQ(all[4].band, SpectrumBand::SubGhz);
    EXPECT_EQ(all[4].region, SubGhzRegion::Europe);
    EXPECT_STREQ(all[8].titleKey, "SPECTRUM_MENU_BAND_315MHZ");
    EXPECT_EQ(all[9].region, SubGhzRegion::Band433MHz);
    EXPECT_FALSE(all[1].region) << "a Wi-Fi band keeps the stored region";

    // band, region, row.
    const std::vector<std::tuple<SpectrumBand, SubGhzRegion, int>> rows{
        {SpectrumBand::Ghz2p4, SubGhzRegion::Japan, 0},      {SpectrumBand::Ghz5, SubGhzRegion::Usa, 1},
        {SpectrumBand::SubGhz, SubGhzRegion::Usa, 2},        {SpectrumBand::SubGhz, SubGhzRegion::Singapore, 7},
        {SpectrumBand::SubGhz, SubGhzRegion::Band433MHz, 9}, {SpectrumBand::Ghz6, SubGhzRegion::Usa, 10},
    };
    // The region counts only for the sub-GHz band, so 2.4 GHz with Japan is still row 0. A band
    // that is not in the list gives the list's size, here 10, which is one past the last row.
    for (const auto& [band, region, row] : rows)
        EXPECT_EQ(bandChoiceRow(all, band, region), row) << static_cast<int>(band) << " " << static_cast<int>(region);

    // The sub-GHz bands need the sub-GHz flag besides their own.
    HardwareInfo wifi6;
    // The 900 and 433 MHz flags are set without the sub-GHz flag, so they add no rows and only the
    // two Wi-Fi bands remain.
    wifi6.supports2p4GHz = wifi6.supports6GHz = 1;
    wifi6.supports900MHz = wifi6.supports433MHz = 1;
    const std::vector<BandChoice> two = bandChoices(wifi6);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].band, SpectrumBand::Ghz6);
    EXPECT_TRUE(bandChoices(HardwareInfo{}).empty());
}

TEST(SpectrumMenuTables, WaveTitlesAndColours)
{
    AppState& state = *AppState::getInstance();
    // No fixture resets the shared state for this test, so the settings are copied here and put
    // back at the end.
    const SpectrumSettings before = state.spectrumSettings;
    // Colour slot 2 belongs to wave 3, the average. The unusual colour proves that it is read from
    // the settings and is not a constant.
    state.spectrumSettings.traceColors[2] = {1, 2, 3};
    const std::vector<std::tuple<int, const char*, kite::Color3B>> waves{
        {0, "SPECTRUM_WAVE_NONE", kite::Color3B(166, 166, 166)},
        {1, "SPECTRUM_WAVE_RAW", kite::Color3B(63, 63, 213)},
        {2, "SPECTRUM_WAVE_DECAY", kite::Color3B(255, 0, 0)},
        {3, "SPECTRUM_WAVE_AVERAGE", kite::Color3B(1, 2, 3)},
        {4, "SPECTRUM_WAVE_MAX_HOLD", kite::Color3B(0, 255, 0)},
        {5, "SPECTRUM_WAVE_MIN_HOLD", kite::Color3B(255, 0, 255)},
        {6, "SPECTRUM_WAVE_HEAT_MAP", kite::Color3B::WHITE},
    };
    for (const auto& [wave, key, color] : waves) {
        EXPECT_EQ(SpectrumMenu::waveTitle(wave), LOCALIZE(key)) << wave;
        EXPECT_EQ(SpectrumMenu::waveColor(wave), color) << wave;
    }
    // One below the range, one above it, and the largest value of a byte.
    for (int wave : {-1, 7, 255}) {
        EXPECT_EQ(SpectrumMenu::waveTitle(wave), "UNKNOWN") << wave;
        EXPECT_EQ(SpectrumMenu::waveColor(wave), kite::Color3B::WHITE) << wave;
    }
    state.spectrumSettings = before;
}

TEST(SpectrumMenuTables, AttenuationTitlesComeFromTheInstrumentsTable)
{
    HardwareInfo h;
    // The entries after the fourth hold 99, so reading past the count would show as \"99 dBm\"
    // instead of UNKNOWN.
    h.attenuationSteps = {0.0f, 4.0f, 8.5f, 12.0f, 99.0f, 99.0f, 99.0f, 99.0f};
    h.attenuationStepCount = 4;
    const std::vector<std::pair<int, std::string>> titles{
        {0, "0 dBm"}, {1, "4 dBm"}, {2, "8.50 dBm"}, {3, "12 dBm"}, {4, "UNKNOWN"}, {-1, "UNKNOWN"}, {8, "UNKNOWN"},
    };
    for (const auto& [index, title] : titles)
        EXPECT_EQ(attenuationTitle(h, index), title) << index;
    h.attenuationStepCount = 200; // a corrupt count reads no further than the table
    // With the count too large, index 7 is still the last entry of the table and is read, while 8
    // is outside it and is refused.
    EXPECT_EQ(attenuationTitle(h, 7), "99 dBm");
    EXPECT_EQ(attenuationTitle(h, 8), "UNKNOWN");
    EXPECT_EQ(attenuationTitle(HardwareInfo{}, 0), "UNKNOWN");
}

TEST(SpectrumMenuTables, ExternalAttenuationRowsAndText)
{
    // value, rows of the picker.
    const std::vector<std::pair<float, std::vector<int>>> cases{
        {-3.5f, {0, 3, 50, 0}},    {12.05f, {1, 12, 5, 0}},  {0.0f, {1, 0, 0, 0}},
        {-99.99f, {0, 99, 99, 0}}, {150.0f, {1, 99, 99, 0}}, {0.004f, {1, 0, 0, 0}},
    };
    // The four wheels are the sign with 0 for minus, the whole part, the hundredths, and the unit
    // with its single row. So -3.5 gives 0, 3, 50, 0. Values beyond the wheels stop at 99.99, and
    // 0.004 becomes zero.
    for (const auto& [value, rows] : cases) {
        EXPECT_EQ(externalAttenuationRows(value), rows) << value;
        // Only values the wheels can express come back unchanged. 150 returns as 99.99 and 0.004
        // as 0, so both are left out of the round trip.
        if (std::fabs(value) <= 99.99f && std::fabs(value) >= 0.01f) {
            EXPECT_FLOAT_EQ(externalAttenuationFromRows(rows), value) << value;
        }
    }
    EXPECT_FLOAT_EQ(externalAttenuationFromRows({1, 12, 5, 0}), 12.05f);
    // Wheels that the list does not contain count as zero.
    EXPECT_FLOAT_EQ(externalAttenuationFromRows({1, 7}), 7.0f);
    // Minus with zeros gives negative zero, which equals 0 in a comparison, so the sign bit is
    // checked. The title keeps the sign too, so the minus a person has chosen stays visible.
    const float minusZero = externalAttenuationFromRows({0, 0, 0, 0});
    EXPECT_TRUE(std::signbit(minusZero));
    EXPECT_EQ(externalAttenuationTitle(minusZero), "-0.00 dBm");
    EXPECT_EQ(externalAttenuationTitle(-3.5f), "-3.50 dBm");
}

// The spectrum menu over the main scene, whose link hooks record; the
// scene saves its settings into a scratch home when it leaves.
class SpectrumMenuTest : public MenuStage {
protected:
    void SetUp() override
    {
        state.spectrumSettings = SpectrumSettings{};
        state.commonSettings = CommonSettings{};
        state.hardware = HardwareInfo{};
        // These flags give the same ten band rows as the list test above, so row 4 is Europe and
        // row 1 is 5 GHz.
        state.hardware.supports2p4GHz = state.hardware.supports5GHz = 1;
        state.hardware.supportsSubGhz = state.hardware.supports900MHz = 1;
        state.hardware.supports315MHz = state.hardware.supports433MHz = 1;
        state.hardware.ssid2p4GHz = 1;
        state.hardware.ssidWithoutScanPhases = 0;
        // The scene is created as a member, before this runs. The extra reference keeps it alive
        // independently of its parent until TearDown releases it.
        main->retain();
        // The hooks only record, so no instrument is needed. They capture the fixture, so the
        // scene must not call them once the fixture is gone.
        main->setSettingsChangeRequest([this](bool r, bool c, bool k) { record("change", r, c, k); });
        main->setSettingsChangeWithScanRequest([this](bool r, bool c, bool k) { record("scan", r, c, k); });
        main->setBatteryVoltageRequest([this] { calls.push_back("battery"); });
        stage.scene->addChild(main);
        kite::test::showMenusOn(main);
    }
    void TearDown() override
    {
        // The menus leave before the scene they were shown on, and the state is reset last, after
        // the scene has saved its settings on leaving.
        controller->removeAllMenus();
        kite::test::hideMenus();
        stage.scene->removeChild(main, true);
        main->release();
        state.spectrumSettings = SpectrumSettings{};
        state.commonSettings = CommonSettings{};
        state.hardware = HardwareInfo{};
        // SetUp does not touch these flags, so a test that connects an instrument or replays a
        // capture would affect the next one without this.
        state.deviceConnected = false;
        state.captureReplayMode = false;
        state.demoSettings = DemoSettings{};
    }

    void record(const char* what, bool r, bool c, bool k)
    {
        // A bool becomes 0 or 1 here, so a change request with all three flags set reads \"change
        // 111\", and a scan request with only the first reads \"scan 100\".
        calls.push_back(std::string(what) + " " + std::to_string(r) + std::to_string(c) + std::to_string(k));
    }

    SpectrumMenu* open()
    {
        controller->showMenu(0, Rect(0, 0, 100, 75));
        advance(0.6f);
        frame();
        // The spectrum menu is the first in the list, while a picker opened over it is the last.
        // The cast gives null for another kind of menu, so callers assert on the result.
        return dynamic_cast<SpectrumMenu*>(controller->getMenus().front());
    }

    // Opens a picker with its button, turns its wheels to the rows and
    // closes it, as a person does.
    void choose(SpectrumMenu* menu, int kind, const std::vector<int>& rows)
    {
        menu->openPicker(kind);
        auto* picker = dynamic_cast<PickerViewMenu*>(controller->getMenus().back());
        // In a helper this leaves only the helper; the calling test goes on and reports its own
        // failures as well.
        ASSERT_NE(picker, nullptr);
        // The picker needs a frame and time to open before its wheels can be turned.
        frame();
        advance(0.6f);
        turnAndChoose(picker, rows);
        controller->hideTopMenu(false);
        // The frame after closing lets the menu redraw its buttons from the state, so callers can
        // read the new titles straight away.
        advance(0.1f);
        frame();
    }

    // A button that was not created counts as not shown, just like a disabled one.
    static bool shown(kite::ui::Button* button) { return button && button->isEnabled(); }

    // Declared before the scene so that it is made first and destroyed last; the scene needs the
    // scratch home until it has saved.
    ScratchHome home;
    MainScene* main = MainScene::create();
    std::vector<std::string> calls;
};

TEST_F(SpectrumMenuTest, RowsFollowTheInstrumentAtCreation)
{
    struct Case {
        const char* what;
        uint8_t ssid2p4;
        uint8_t withoutScanPhases;
        bool connected;
        uint8_t attenuator;
        bool scanRow, intervalRow, internalRow, externalRow;
    };
    // Access points bring the scan rows, and the interval also needs scans made on request.
    // External attenuation needs only a connection, internal attenuation a connection and an
    // attenuator. The first case has an attenuator but no connection, so neither row appears.
    const Case cases[] = {
        {"no access points, no instrument", 0, 0, false, 1, false, false, false, false},
        {"access points without scan phases", 1, 1, false, 0, true, false, false, false},
        {"scans on request, connected without attenuator", 1, 0, true, 0, true, true, false, true},
        {"connected with attenuator", 1, 0, true, 1, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.hardware.ssid2p4GHz = c.ssid2p4;
        state.hardware.ssidWithoutScanPhases = c.withoutScanPhases;
        state.hardware.supportsAttenuator = c.attenuator;
        state.deviceConnected = c.connected;
        SpectrumMenu* menu = open();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->scanButton(true) != nullptr, c.scanRow);
        EXPECT_EQ(menu->utilizationButton() != nullptr, c.scanRow);
        EXPECT_EQ(menu->slider(S::ScanInterval) != nullptr, c.intervalRow);
        EXPECT_EQ(menu->internalAttenuationButton() != nullptr, c.internalRow);
        EXPECT_EQ(menu->externalAttenuationButton() != nullptr, c.externalRow);
        // Ten rows are there in each case. A true flag counts as 1 and the scan flag stands for
        // two rows, so the last case has 10 + 2 + 1 + 1 + 1 = 15.
        EXPECT_EQ(menu->getContentItems().size(),
                  static_cast<ssize_t>(10 + 2 * c.scanRow + c.intervalRow + c.internalRow + c.externalRow));
        // Every row fills the menu's width.
        const float width = menu->getContentSize().width - 10;
        for (kite::Node* row : menu->getContentItems())
            EXPECT_NEAR(row->getContentSize().width, width, 0.5f);
        // Rows are decided when the menu is created, so it has to go before the next case can be
        // seen.
        controller->removeAllMenus();
    }
}

// The scene's frames move the window's end to the present and keep its start
// within a day of it, so an hour-old start shows whether the pick reset it.
TEST_F(SpectrumMenuTest, ABandPickResendsWithClearedTracesAndStartsAFreshHistoryWindow)
{
    const int64_t anHourAgo = currentTimeMillis() - 3'600'000;
    state.resetTimeline(anHourAgo);
    SpectrumMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->bandButton()->getTitleText(), LOCALIZE("SPECTRUM_MENU_BAND_2_4GHZ"));
    // Taken after opening and just before the pick, so a window start at or after it can only come
    // from the pick.
    const int64_t before = currentTimeMillis();
    choose(menu, SpectrumMenu::BandPicker, {4});
    EXPECT_EQ(state.spectrumSettings.band, SpectrumBand::SubGhz);
    EXPECT_EQ(state.spectrumSettings.subGhzRegion, SubGhzRegion::Europe);
    // One request with all three flags, and no second one for the new region.
    EXPECT_EQ(calls, std::vector<std::string>{"change 111"});
    EXPECT_GE(state.windowStart.load(), before);
    EXPECT_EQ(state.displaySpanMs.load(), AppState::freshTimelineSpanMs);
    EXPECT_TRUE(state.followWindowStart && state.followWindowEnd && state.followPlayPosition);
    EXPECT_TRUE(main->isHistoryReloadPending());
    EXPECT_EQ(menu->bandButton()->getTitleText(), LOCALIZE("SPECTRUM_MENU_BAND_900MHZ_EUROPE"));

    // The same band again resends, but keeps the history window.
    calls.clear();
    // Moved back by an hour again; otherwise the start set by the first pick would be too recent
    // to tell a reset from an unchanged window.
    state.resetTimeline(anHourAgo);
    choose(menu, SpectrumMenu::BandPicker, {4});
    EXPECT_EQ(calls, std::vector<std::string>{"change 111"});
    EXPECT_EQ(state.windowStart.load(), anHourAgo);

    // A capture keeps its window whatever the band.
    calls.clear();
    // The band does change this time, which would start a fresh window outside a capture, so the
    // unchanged start below is due to the replay mode alone.
    state.captureReplayMode = true;
    choose(menu, SpectrumMenu::BandPicker, {1});
    EXPECT_EQ(state.spectrumSettings.band, SpectrumBand::Ghz5);
    EXPECT_EQ(calls, std::vector<std::string>{"change 111"});
    EXPECT_EQ(state.windowStart.load(), anHourAgo);
}

TEST(SpectrumMenuBands, AStoredBandTheInstrumentLacksHasNoTitleAndIsPastTheEnd)
{
    AppState& state = *AppState::getInstance();
    // This test has no fixture, so it sets the shared state itself and resets it in its last
    // lines. With two Wi-Fi bands the rows are 0 and 1, and the stored 6 GHz band maps to 2.
    state.hardware.supports2p4GHz = state.hardware.supports5GHz = 1;
    state.spectrumSettings.band = SpectrumBand::Ghz6;
    EXPECT_EQ(SpectrumMenu::bandRowCount(), 2);
    EXPECT_EQ(SpectrumMenu::rowForCurrentBand(), 2);
    EXPECT_EQ(SpectrumMenu::bandTitleForRow(SpectrumMenu::rowForCurrentBand()), "");
    // The row reported for a band outside the list can be passed straight back: it selects
    // nothing, so opening and closing the picker need not replace the stored band.
    SpectrumMenu::selectBandRow(2);
    EXPECT_EQ(state.spectrumSettings.band, SpectrumBand::Ghz6) << "a row past the end changes nothing";
    SpectrumMenu::selectBandRow(1);
    EXPECT_EQ(state.spectrumSettings.band, SpectrumBand::Ghz5);
    state.hardware = HardwareInfo{};
    state.spectrumSettings = SpectrumSettings{};
}

TEST_F(SpectrumMenuTest, ViewModesAskForAScanWhereTheInstrumentScansOnRequest)
{
    SpectrumMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    tapCentreOf(menu->modeButton(ViewMode::traces));
    EXPECT_EQ(state.spectrumSettings.viewMode, ViewMode::traces);
    // Choosing a view mode also switches from the power display to the spectrum display.
    EXPECT_EQ(state.commonSettings.displayMode, DisplayMode::spectrum);
    EXPECT_EQ(calls, std::vector<std::string>{"scan 000"});
    frame();
    EXPECT_EQ(menu->modeButton(ViewMode::traces)->getTitleColor(), MenuLayer::kTitleSelected);
    EXPECT_EQ(menu->modeButton(ViewMode::both)->getTitleColor(), MenuLayer::kTitleNormal);

    calls.clear();
    // Two modes are chosen but one request is expected, so it must come from the first.
    menu->chooseViewMode(ViewMode::both);
    menu->chooseViewMode(ViewMode::waterfall);
    EXPECT_EQ(calls, std::vector<std::string>{"scan 000"}) << "the waterfall asks nothing";

    calls.clear();
    // The flag changes while the menu is open, which shows that it is read at each choice and not
    // remembered from creation.
    state.hardware.ssidWithoutScanPhases = 1;
    menu->chooseViewMode(ViewMode::traces);
    EXPECT_TRUE(calls.empty()) << "an instrument that scans by itself is asked nothing";
}

TEST_F(SpectrumMenuTest, TheWaterfallTakesTheNetworkTableAwayAndDisablesItsSwitches)
{
    SpectrumMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    menu->toggleSSIDTable();
    EXPECT_TRUE(main->isSSIDTableVisible());
    // Only the first flag is set here, while a view mode's scan request has none.
    EXPECT_EQ(calls, std::vector<std::string>{"scan 100"});
    frame();
    EXPECT_EQ(menu->ssidTableButton()->getTitleColor(), MenuLayer::kTitleSelected);

    // The table disappears at once, but the buttons are disabled only by the frame that follows.
    menu->chooseViewMode(ViewMode::waterfall);
    EXPECT_FALSE(main->isSSIDTableVisible());
    frame();
    for (kite::ui::Button* button : {menu->scanButton(false), menu->scanButton(true), menu->ssidTableButton(),
                                     menu->scaleButton(false), menu->scaleButton(true)})
        EXPECT_FALSE(shown(button));

    // The utilisation table comes and goes with its button.
    menu->toggleUtilizationTable();
    EXPECT_TRUE(main->isUtilizationTableVisible());
    menu->toggleUtilizationTable();
    EXPECT_FALSE(main->isUtilizationTableVisible());
}

TEST_F(SpectrumMenuTest, SwitchingScansOnClearsTheListAndAsksForTheBatteryAndAScan)
{
    // On and off are two separate fields that must stay opposite, so both are set here and both
    // are checked after each switch.
    state.spectrumSettings.ssidScanOn = 0;
    state.spectrumSettings.ssidScanOff = 1;
    // These four values are the reverse of what switching on should leave behind, so each check
    // below needs a real change.
    state.batteryLowAlertShown = true;
    state.batteryVoltage = 3.7f;
    state.ssidTableNeedsReload = false;
    SpectrumMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(shown(menu->ssidTableButton()));
    EXPECT_FALSE(menu->slider(S::ScanInterval)->isEnabled());
    menu->setAccessPointScan(true);
    EXPECT_EQ(state.spectrumSettings.ssidScanOn, 1);
    EXPECT_EQ(state.spectrumSettings.ssidScanOff, 0);
    EXPECT_FALSE(state.batteryLowAlertShown);
    // NaN stands for a voltage not yet read. It does not equal itself, so isnan has to be used.
    EXPECT_TRUE(std::isnan(state.batteryVoltage.load()));
    EXPECT_TRUE(state.ssidTableNeedsReload);
    // The comparison also fixes the order: the battery is asked for before the scan.
    EXPECT_EQ(calls, (std::vector<std::string>{"battery", "scan 100"}));
    frame();
    EXPECT_TRUE(menu->slider(S::ScanInterval)->isEnabled());

    calls.clear();
    // Switching off only turns the two fields round and sends no request.
    menu->setAccessPointScan(false);
    EXPECT_EQ(state.spectrumSettings.ssidScanOff, 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SpectrumMenuTest, SlidersStoreOnlyWhenMovedAndEnableWithTheirWave)
{
    // Only the decay wave is drawn, so hold time and decay amount are enabled, and the average
    // time is not because no trace uses it.
    state.spectrumSettings.traceWave = {TraceWave::decay, TraceWave::none, TraceWave::none};
    SpectrumMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    // A hold time of 1 is shown at position 33, which would store 0.99. A refresh that let the
    // slider write back would therefore change this value.
    EXPECT_EQ(state.spectrumSettings.holdTimeSeconds, 1.0f) << "a refresh stores nothing";
    EXPECT_EQ(state.spectrumSettings.ssidRefreshSeconds, 30.0f);
    EXPECT_EQ(menu->slider(S::ScanInterval)->getPercent(), 25);
    EXPECT_EQ(menu->sliderLabel(S::ScanInterval)->getString(), "30s");
    EXPECT_TRUE(menu->slider(S::HoldTime)->isEnabled());
    EXPECT_TRUE(menu->slider(S::DecayAmount)->isEnabled());
    EXPECT_FALSE(menu->slider(S::AverageTime)->isEnabled());

    menu->slider(S::HoldTime)->setPercent(100);
    menu->slider(S::DecayAmount)->setPercent(55);
    menu->slider(S::ScanInterval)->setPercent(0);
    // Each slider is moved from code with no frame in between, so the stored value and its label
    // are updated by the move itself. 55 percent of 10 gives 5.5.
    EXPECT_FLOAT_EQ(state.spectrumSettings.holdTimeSeconds, 3.0f);
    EXPECT_EQ(menu->sliderLabel(S::HoldTime)->getString(), "3.00s");
    EXPECT_FLOAT_EQ(state.spectrumSettings.decayAmount, 5.5f);
    EXPECT_EQ(menu->sliderLabel(S::DecayAmount)->getString(), "5.50dBm");
    EXPECT_EQ(state.spectrumSettings.ssidRefreshSeconds, 0.0f);
    EXPECT_EQ(menu->sliderLabel(S::ScanInterval)->getString(), LOCALIZE("SPECTRUM_MENU_REFRESH_ALWAYS"));
}

TEST_F(SpectrumMenuTest, AWavePickerShowsEachTraceInItsColour)
{
    SpectrumMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->waveButton(0)->getTitleText(), LOCALIZE("SPECTRUM_WAVE_HEAT_MAP"));
    EXPECT_EQ(menu->waveButton(1)->getTitleColor(), kite::Color3B(166, 166, 166));
    // Wave pickers are numbered from FirstWavePicker by trace, so this is trace 1. A row is the
    // wave's own number, and row 1 is raw.
    choose(menu, SpectrumMenu::FirstWavePicker + 1, {1});
    // The picker is closed by now, yet the menu goes on answering for the kind opened last.
    EXPECT_EQ(menu->numberOfComponents(), 1);
    EXPECT_EQ(menu->numberOfRowsInComponent(0), 7);
    // Rows give the colour as one number with red in the highest byte: 166 is a6 in each channel,
    // and 63, 63, 213 becomes 3f3fd5.
    EXPECT_EQ(menu->colorForRow(0, 0), 0xa6a6a6);
    EXPECT_EQ(menu->colorForRow(0, 1), 0x3f3fd5);
    EXPECT_EQ(menu->colorForRow(0, 6), 0xffffff);
    EXPECT_EQ(menu->titleForRow(0, 4), LOCALIZE("SPECTRUM_WAVE_MAX_HOLD"));
    EXPECT_EQ(state.spectrumSettings.traceWave[1], TraceWave::raw);
    EXPECT_EQ(menu->waveButton(1)->getTitleText(), LOCALIZE("SPECTRUM_WAVE_RAW"));
    EXPECT_EQ(menu->waveButton(1)->getTitleColor(), kite::Color3B(63, 63, 213));
    EXPECT_TRUE(calls.empty()) << "the traces drawn are the views' own business";
}

TEST_F(SpectrumMenuTest, AttenuationPickersOfAConnectedInstrument)
{
    state.deviceConnected = true;
    state.hardware.supportsAttenuator = 1;
    state.hardware.attenuationSteps = {0.0f, 5.0f, 10.0f, 15.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Only the first four steps count; the zeros after them fill the table and get no rows.
    state.hardware.attenuationStepCount = 4;
    state.commonSettings.externalAttenuation = -3.5f;
    SpectrumMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->internalAttenuationButton()->getTitleText(), "0 dBm");
    EXPECT_EQ(menu->externalAttenuationButton()->getTitleText(), "-3.50 dBm");

    // Row 2 stores index 2, which is the step of 10, and the instrument is told with one change
    // request.
    choose(menu, SpectrumMenu::InternalAttenuationPicker, {2});
    EXPECT_EQ(menu->numberOfRowsInComponent(0), 4);
    EXPECT_EQ(menu->titleForRow(0, 3), "15 dBm");
    EXPECT_EQ(state.commonSettings.internalAttenuationIndex, 2);
    EXPECT_EQ(calls, std::vector<std::string>{"change 100"});
    EXPECT_EQ(menu->internalAttenuationButton()->getTitleText(), "10 dBm");

    calls.clear();
    // Opened by hand instead of with choose, so that the wheels can be read before anything turns
    // them. They must start on the stored -3.5.
    menu->openPicker(SpectrumMenu::ExternalAttenuationPicker);
    auto* picker = dynamic_cast<PickerViewMenu*>(controller->getMenus().back());
    ASSERT_NE(picker, nullptr);
    frame();
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{0, 3, 50, 0}));
    EXPECT_EQ(menu->numberOfComponents(), 4);
    EXPECT_EQ(menu->titleForRow(0, 1), "+");
    EXPECT_EQ(menu->titleForRow(2, 5), "05");
    EXPECT_EQ(menu->titleForRow(3, 0), "dBm");
    // This picker is closed so that choose can open its own on top of the menu.
    controller->hideTopMenu(false);
    advance(0.1f);
    choose(menu, SpectrumMenu::ExternalAttenuationPicker, {1, 12, 5, 0});
    EXPECT_FLOAT_EQ(state.commonSettings.externalAttenuation, 12.05f);
    EXPECT_EQ(menu->externalAttenuationButton()->getTitleText(), "12.05 dBm");
    EXPECT_TRUE(calls.empty()) << "the offset is applied to displayed levels only";

    // A step past the instrument's table.
    state.commonSettings.internalAttenuationIndex = 6;
    // Index 6 lies inside the table of eight but past the count of four, so it has no title. It
    // was written directly to the state, so the menu has to be asked to refresh.
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_EQ(menu->internalAttenuationButton()->getTitleText(), "UNKNOWN");
}

TEST_F(SpectrumMenuTest, ClearEmptiesTheTracesAndCountsTheClear)
{
    SpectrumMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    // A count of -1 marks an empty trace, so a count above zero is needed to see it cleared.
    state.bands[1].pointCount = 95;
    state.ssidTableNeedsReload = false;
    // The counters may already hold values from earlier, so they are read first and only the
    // increase is checked.
    const unsigned clears = usage::value(state, usage::traceClears);
    const unsigned presses = usage::value(state, usage::buttonPresses);
    // A real tap is used because the press is counted along with the clear.
    tapCentreOf(menu->clearButton());
    EXPECT_EQ(state.bands[1].pointCount, -1);
    EXPECT_TRUE(state.ssidTableNeedsReload);
    EXPECT_EQ(usage::value(state, usage::traceClears), clears + 1);
    EXPECT_EQ(usage::value(state, usage::buttonPresses), presses + 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SpectrumMenuTest, AutoScaleSetsTheAmplitudeAxis)
{
    SpectrumMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    // Without auto scale the axis takes the limits of the current band exactly.
    menu->setAmplitudeAutoScale(false);
    EXPECT_EQ(state.amplitudeBottom.load(), state.bandMinimumAmplitude());
    EXPECT_EQ(state.amplitudeTop.load(), state.bandMaximumAmplitude());
    menu->setAmplitudeAutoScale(true);
    EXPECT_EQ(state.spectrumSettings.amplitudeZoom, 1);
    // With auto scale the top is only bounded by the band's maximum, so no exact value is expected
    // here.
    EXPECT_LE(state.amplitudeTop.load(), state.bandMaximumAmplitude());
    frame();
    EXPECT_EQ(menu->scaleButton(true)->getTitleColor(), MenuLayer::kTitleSelected);
}

} // namespace
