/*
 * Checks the trigger menu on two levels. The static conversions turn a stored time in seconds or
 * level in dBm into four picker rows and back, and are tested without a menu. The fixture tests
 * then open the menu over the shared state, press its buttons or call its methods, and compare
 * three things: the stored settings, what the buttons show, and the resends recorded so far.
 * Resends add up within a test, so each expected count includes the earlier steps.
 */
#include "../../records/PowerLevelTexts.h"
#include "PowerViewMenuStage.h"

#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "ui/Button.h"
#include "ui/menus/TriggerMenu.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using menus_test::PowerViewMenuStage;
using T = TriggerMenu;
using Rows = std::vector<int>;

// A time and the picker rows it opens on: sign, whole, hundredths, unit.
TEST(TriggerMenuConversions, TimesToPickerRows)
{
    // The unit is the one whose wheels can hold the value: 0.05 s opens as 50.00 ms, but 0.1 s
    // would need 100 ms and opens as 0.10 s. Hundredths are rounded, so 1.999 s gives 2.00, and
    // anything above the wheels stops at 99.99 s. Sign row 0 is minus and 1 is plus; zero counts
    // as plus.
    const std::vector<std::pair<float, Rows>> cases{
        {0.0f, {1, 0, 0, 0}},     {5e-12f, {1, 0, 0, 0}},   {0.15f, {1, 0, 15, 3}},     {2.5e-6f, {1, 2, 50, 1}},
        {120.0f, {1, 99, 99, 3}}, {99.99f, {1, 99, 99, 3}}, {-0.0125f, {0, 12, 50, 2}}, {4.2e-8f, {1, 42, 0, 0}},
        {1e-7f, {1, 0, 10, 1}},   {0.05f, {1, 50, 0, 2}},   {0.1f, {1, 0, 10, 3}},      {-1.5e-3f, {0, 1, 50, 2}},
        {1.999f, {1, 2, 0, 3}},
    };
    for (const auto& [seconds, rows] : cases)
        EXPECT_EQ(T::timeRows(seconds), rows) << seconds;
}

TEST(TriggerMenuConversions, PickerRowsToTimes)
{
    // The value is (whole + hundredths / 100) times the unit, negated on sign row 0: 12 and 50 in
    // ms give -0.0125 s. Minus with zero digits is still zero.
    const std::vector<std::pair<Rows, float>> cases{
        {{0, 12, 50, 2}, -0.0125f}, {{1, 0, 15, 3}, 0.15f}, {{1, 2, 50, 1}, 2.5e-6f},
        {{1, 99, 99, 3}, 99.99f},   {{1, 7, 0, 0}, 7e-9f},  {{0, 0, 0, 0}, 0.0f},
    };
    for (const auto& [rows, seconds] : cases)
        EXPECT_FLOAT_EQ(T::timeFromRows(rows), seconds) << rows[1] << "." << rows[2] << " unit " << rows[3];
    // The times the wheels show come back to the same rows (99.99 of a unit
    // lies on the next unit's boundary).
    for (int unit = 0; unit < 4; ++unit)
        for (int whole : {1, 9, 42, 98})
            for (int hundredths : {0, 1, 50, 99}) {
                // Whole parts start at 1 because a smaller value may come back in a finer unit:
                // 0.05 s returns as 50.00 ms.
                const Rows rows{1, whole, hundredths, unit};
                EXPECT_EQ(T::timeRows(T::timeFromRows(rows)), rows) << whole << "." << hundredths << " " << unit;
            }
}

// A level in dBm, shown in dBm or in watts, and the rows it opens on.
TEST(TriggerMenuConversions, LevelsToPickerRows)
{
    struct Case {
        float dbm;
        bool watts;
        Rows rows;
    };
    // In watts the sign wheel has a single row, so the first number is 0 even for positive powers.
    // 20 dBm is 100 mW, too much for the mW wheels, and opens as 0.10 W; 60 dBm is 1000 W and
    // stops at 99.99 W. A level that is not a number opens on zeros.
    const Case cases[] = {
        {-30.56f, false, {0, 30, 55, 0}}, // the hundredths of the float are cut, not rounded
        {12.5f, false, {1, 12, 50, 0}},
        {0.0f, false, {1, 0, 0, 0}},
        {-30.0f, true, {0, 0, 0, 0}},  // 1 μW lies below the wheels' 10 μW
        {0.0f, true, {0, 1, 0, 0}},    // 1 mW
        {10.0f, true, {0, 10, 0, 0}},  // 10 mW
        {20.0f, true, {0, 0, 10, 1}},  // 100 mW shows in watts
        {60.0f, true, {0, 99, 99, 1}}, // 1 kW
        {std::numeric_limits<float>::quiet_NaN(), true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::levelRows(c.dbm, c.watts), c.rows) << c.dbm << (c.watts ? " in watts" : " in dBm");
}

TEST(TriggerMenuConversions, PickerRowsToLevels)
{
    EXPECT_FLOAT_EQ(T::levelFromRows({0, 30, 55, 0}, false), -30.55f);
    // Row 5 of the hundredths is 0.05, not 0.5.
    EXPECT_FLOAT_EQ(T::levelFromRows({1, 12, 5, 0}, false), 12.05f);
    EXPECT_FLOAT_EQ(T::levelFromRows({0, 1, 0, 0}, true), 0.0f);
    EXPECT_FLOAT_EQ(T::levelFromRows({0, 10, 0, 0}, true), 10.0f);
    // Unit row 1 is watts: 1 W is 1000 mW, hence 30 dBm.
    EXPECT_FLOAT_EQ(T::levelFromRows({0, 1, 0, 1}, true), 30.0f);
    // No power at all has no level in dBm: the lowest the dBm wheels offer.
    EXPECT_FLOAT_EQ(T::levelFromRows({0, 0, 0, 0}, true), -99.99f);
    // The title keeps the hundredth that the wheels cut: the same level opens them on 30.55.
    EXPECT_EQ(T::levelTitle(-30.56f, false), "-30.56dBm");
    EXPECT_EQ(T::levelTitle(0.0f, true), "1.00 mW");
    for (const kite::test::PowerLevelTexts& level : kite::test::powerLevelTexts)
        EXPECT_EQ(T::levelTitle(level.dbm, true), std::string(level.twoDecimals) + "W") << level.dbm << " dBm";
    // 99.99 dB below 1 mW is 10^-9.999 mW, about 1.0023e-13 W.
    EXPECT_EQ(T::levelTitle(-99.99f, true), "100.23 fW") << "the lowest level the wheels offer";
}

TEST(TriggerMenuConversions, PickerColumnsAndTitles)
{
    struct Case {
        int edited;
        bool watts;
        Rows counts;
    };
    // Times have four units and ignore the watts flag. A level in dBm has one unit and two signs,
    // a level in watts two units and one sign. With no value edited every wheel is empty, and so
    // is a column past the fourth.
    const Case cases[] = {
        {T::Position, false, {2, 100, 100, 4}}, {T::Holdoff, true, {2, 100, 100, 4}},
        {T::Level, false, {2, 100, 100, 1}},    {T::Level, true, {1, 100, 100, 2}},
        {T::NoValue, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(T::pickerRowCount(c.edited, c.watts, column), c.counts[static_cast<size_t>(column)])
                << c.edited << " column " << column;
        EXPECT_EQ(T::pickerRowCount(c.edited, c.watts, 4), 0);
    }
    struct Title {
        int edited;
        bool watts;
        int column;
        int row;
        std::string title;
    };
    // The whole-number wheel carries the decimal point, so "07." beside "07" reads as 7.07. Rows
    // past the end still get a text instead of failing: "-" on a number wheel, "--" on the unit
    // wheel or on a column that does not exist.
    const Title titles[] = {
        {T::Position, false, 0, 0, "-"},  {T::Position, false, 0, 1, "+"},      {T::Holdoff, false, 1, 7, "07."},
        {T::Holdoff, false, 2, 7, "07"},  {T::Position, false, 1, 100, "-"},    {T::Position, false, 3, 0, "ns"},
        {T::Position, false, 3, 1, "μs"}, {T::Position, false, 3, 3, "s"},      {T::Position, false, 3, 4, "--"},
        {T::Position, false, 4, 0, "--"}, {T::Level, true, 0, 0, "+"},          {T::Level, false, 0, 0, "-"},
        {T::Level, true, 3, 0, "mW"},     {T::Level, true, 3, 1, "W"},          {T::Level, true, 3, 2, "--"},
        {T::Level, false, 3, 0, "dBm"},   {T::NoValue, false, 1, 1, "UNKNOWN"},
    };
    for (const Title& t : titles)
        EXPECT_EQ(T::pickerRowTitle(t.edited, t.watts, t.column, t.row), t.title)
            << t.edited << " " << t.column << " " << t.row;
}

class TriggerMenuTest : public PowerViewMenuStage {
protected:
    // A fatal assertion cannot be used in a function that returns a value, so a missing menu is
    // only recorded here and each caller stops on null itself.
    TriggerMenu* openTrigger()
    {
        TriggerMenu* menu = open<TriggerMenu>(7);
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    static bool disabled(kite::ui::Button* button) { return !button->isEnabled(); }
};

TEST_F(TriggerMenuTest, WithoutAnInstrumentEveryButtonIsDisabledButTheTimesShow)
{
    state.powerSettings.triggerPosition = 1.5e-3f;
    state.powerSettings.triggerHoldoff = 2.0f;
    TriggerMenu* menu = openTrigger();
    ASSERT_NE(menu, nullptr);
    // No instrument is connected in this test, yet the titles below must still come from the
    // stored settings.
    for (kite::ui::Button* b : {menu->modeButton(true), menu->modeButton(false), menu->positionButton(),
                                menu->holdoffButton(), menu->typeButton(true), menu->typeButton(false),
                                menu->levelButton(), menu->analogSlopeButton(0), menu->groundButton()})
        EXPECT_TRUE(disabled(b)) << b->getTitleText();
    EXPECT_EQ(menu->positionButton()->getTitleText(), "1.50 ms");
    EXPECT_EQ(menu->holdoffButton()->getTitleText(), "2.00 s");
    EXPECT_EQ(menu->levelButton()->getTitleText(), "-30.56dBm");
    EXPECT_FLOAT_EQ(menu->positionButton()->getContentSize().width, menu->holdoffButton()->getContentSize().width)
        << "both value buttons start at the same place";
    // Equal widths and equal x, within a point, keep the two buttons in one column although their
    // titles differ in length.
    EXPECT_NEAR(menu->positionButton()->getPosition().x, menu->holdoffButton()->getPosition().x, 1.0f);
}

TEST_F(TriggerMenuTest, TheRollingTimeScaleDisablesTheButtons)
{
    connectInstrument();
    state.hardware.powerTimeScales = {1e-3f, 1.0f};
    // With the threshold at 1, scale index 0 leaves the mode button disabled, and index 1 shows it
    // as chosen.
    state.hardware.rollThresholdIndex = 1;
    state.powerSettings.timeScaleIndex = 0;
    TriggerMenu* menu = openTrigger();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(disabled(menu->modeButton(true)));
    state.powerSettings.timeScaleIndex = 1;
    // The state was written behind the menu's back, so the menu has to be told, and the frame lets
    // it refresh before the buttons are read.
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_TRUE(selected(menu->modeButton(true)));
    EXPECT_FALSE(selected(menu->modeButton(false)));
}

TEST_F(TriggerMenuTest, SwitchingTheTypeRebuildsTheLowerRowsAndResendsOnlyOnAChange)
{
    connectInstrument();
    TriggerMenu* menu = openTrigger();
    ASSERT_NE(menu, nullptr);
    // Kept to compare with the digital layout, which must fill the same number of content items.
    const size_t analogItems = menu->getContentItems().size();
    EXPECT_TRUE(menu->hasAnalogRows());
    EXPECT_FALSE(menu->hasDigitalRows());

    menu->setTriggerSource(TriggerSource::power);
    EXPECT_TRUE(resends.empty()) << "the type already chosen sends nothing";

    tapCentreOf(menu->typeButton(false));
    EXPECT_EQ(state.powerSettings.triggerPower, TriggerSource::digital);
    ASSERT_EQ(resends.size(), 1u);
    // A change of type resends the settings without clearing the traces.
    EXPECT_TRUE(resends[0].resendSettings);
    EXPECT_FALSE(resends[0].clearTraces);
    EXPECT_FALSE(resends[0].keepAccessPoints);
    frame();
    frame();
    EXPECT_FALSE(menu->hasAnalogRows());
    ASSERT_TRUE(menu->hasDigitalRows());
    EXPECT_EQ(menu->getContentItems().size(), analogItems);
    // Sources are stored from 0 and shown from 1, so stored source 0 reads D1.
    EXPECT_EQ(menu->sourceRowButton(T::SourceA, 1)->getTitleText(), "A:D1");
    EXPECT_TRUE(selected(menu->typeButton(false)));

    menu->setTriggerSource(TriggerSource::power);
    frame();
    frame();
    EXPECT_TRUE(menu->hasAnalogRows());
    EXPECT_FALSE(menu->hasDigitalRows());
    // One resend for the tap to digital and one for the way back; the first call, which chose the
    // current type, added none.
    EXPECT_EQ(resends.size(), 2u);
}

TEST_F(TriggerMenuTest, SourcesStepRoundAndAreStoredOnlyByTheirButton)
{
    connectInstrument();
    state.powerSettings.triggerPower = TriggerSource::digital;
    state.powerSettings.digitalType = 1;
    TriggerMenu* menu = openTrigger();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->hasDigitalRows());
    // Button 0 steps down, and from source 0 it wraps to 3, shown as D4. Only the pending source
    // moves; the stored one stays until the middle button, button 1, commits it.
    tapCentreOf(menu->sourceRowButton(T::SourceA, 0));
    EXPECT_EQ(menu->pendingSource(T::SourceA), 3);
    frame();
    EXPECT_EQ(menu->sourceRowButton(T::SourceA, 1)->getTitleText(), "A:D4");
    EXPECT_FALSE(selected(menu->sourceRowButton(T::SourceA, 1))) << "not stored yet";
    EXPECT_EQ(state.powerSettings.digitalSource1, 0);
    menu->stepSource(T::SourceA, 1);
    EXPECT_EQ(menu->pendingSource(T::SourceA), 0) << "> at D4 shows D1";
    menu->stepSource(T::SourceA, 1);
    // The pending source went 0, 3, 0, 1 without a resend, so this commit sends the first one.
    menu->commitSource(T::SourceA);
    frame();
    EXPECT_EQ(state.powerSettings.digitalSource1, 1);
    EXPECT_TRUE(selected(menu->sourceRowButton(T::SourceA, 1)));
    EXPECT_EQ(resends.size(), 1u);
    menu->commitSource(T::SourceA);
    EXPECT_EQ(resends.size(), 1u) << "the same source again sends nothing";

    menu->setDigitalSlope(T::SourceB, 1);
    EXPECT_EQ(state.powerSettings.digitalSlope2, 1);
    menu->setCombination(0);
    frame();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(disabled(menu->sourceRowButton(T::SourceB, i))) << "combination A leaves B unused";
    EXPECT_FALSE(disabled(menu->sourceRowButton(T::SourceA, 0)));
    EXPECT_TRUE(selected(menu->combinationButton(0)));
    // The commit, the slope and the combination sent one resend each; the repeated commit sent
    // none.
    EXPECT_EQ(resends.size(), 3u);
}

TEST_F(TriggerMenuTest, GroundSetsTheInstrumentsGroundLevel)
{
    connectInstrument();
    TriggerMenu* menu = openTrigger();
    ASSERT_NE(menu, nullptr);
    menu->setLevelToGround();
    EXPECT_FLOAT_EQ(state.powerSettings.analogLevel, -30.56f) << "no ground level: nothing happens";
    EXPECT_TRUE(resends.empty());

    // The calibration offset is the ground level. -41.25 has an exact binary form, so the stored
    // level can be compared with EXPECT_EQ below.
    state.hardware.powerCalibration.offset = -41.25f;
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_FALSE(selected(menu->groundButton()));
    tapCentreOf(menu->groundButton());
    frame();
    EXPECT_EQ(state.powerSettings.analogLevel, -41.25f);
    EXPECT_TRUE(selected(menu->groundButton()));
    menu->setLevelToGround();
    EXPECT_EQ(resends.size(), 2u) << "ground resends also when the level is already there";
    // The button is shown as chosen only while the level equals the ground level, so a level a
    // quarter dB away clears it.
    state.powerSettings.analogLevel = -41.0f;
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_FALSE(selected(menu->groundButton()));
}

TEST_F(TriggerMenuTest, PickersOpenOnTheStoredValueAndStoreTheChosenOne)
{
    connectInstrument();
    state.powerSettings.triggerPosition = 0.15f;
    TriggerMenu* menu = openTrigger();
    ASSERT_NE(menu, nullptr);
    menu->openPicker(T::Position);
    PickerViewMenu* picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getCurrentRows(), (Rows{1, 0, 15, 3}));
    // Minus 12.50 ms: the commit replaces sign, digits and unit together.
    choose({0, 12, 50, 2});
    EXPECT_FLOAT_EQ(state.powerSettings.triggerPosition, -0.0125f);
    EXPECT_EQ(menu->positionButton()->getTitleText(), "-12.50 ms");
    EXPECT_EQ(resends.size(), 1u);

    menu->openPicker(T::Level);
    picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    // The stored -30.56 opens on 30.55 because the hundredths are cut, so confirming the rows as
    // they stand stores -30.55.
    EXPECT_EQ(picker->getCurrentRows(), (Rows{0, 30, 55, 0}));
    choose({0, 30, 55, 0});
    EXPECT_FLOAT_EQ(state.powerSettings.analogLevel, -30.55f);
    EXPECT_EQ(resends.size(), 2u) << "a picker's commit resends even an unchanged value";

    // The unit changes only the wheels and the title; the level is still stored in dBm. Rows 1 and
    // 00 in mW are 1 mW, which is 0 dBm.
    state.commonSettings.units = PowerUnits::watts;
    menu->openPicker(T::Level);
    choose({0, 1, 0, 0});
    EXPECT_NEAR(state.powerSettings.analogLevel, 0.0f, 1e-5f);
    EXPECT_EQ(menu->levelButton()->getTitleText(), "1.00 mW");
    // The edited value is still the level after the choice has been stored.
    EXPECT_EQ(menu->editedValue(), T::Level);
}

} // namespace
