/*
 * Checks how the power measurement menu maps picker rows to stored codes and back, and how its six
 * slots show and store them. The table test calls the static conversions alone; the fixture tests
 * go through the open menu, its buttons and the picker. A slot holds a measurement code, not a row
 * number, and 0xFF means none, because 0 is itself a measurement.
 */
#include "PowerViewMenuStage.h"

#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/menus/PowerMeasureMenu.h"

#include <string>
#include <vector>

namespace {

using menus_test::PowerViewMenuStage;
using PowerMeasure = PowerMeasureMenu;

// The sixteen picker rows, each with the stored code and the name shown.
TEST(PowerMeasureMenuTable, SixteenRowsAndTheirMeasurements)
{
    struct Row {
        uint8_t code;
        const char* key;
    };
    // The position in this array is the picker row. A row left out would be filled with code 0 and
    // a null key, so the list must stay as long as pickerRows.
    const Row rows[PowerMeasure::pickerRows] = {
        {0xFF, "POWER_MEASURE_NONE"},         {18, "POWER_MEASURE_MIN"},           {17, "POWER_MEASURE_MAX"},
        {19, "POWER_MEASURE_MEAN"},           {13, "POWER_MEASURE_PEAK_TO_PEAK"},  {21, "POWER_MEASURE_RMS"},
        {5, "POWER_MEASURE_POS_DUTY_CYCLE"},  {6, "POWER_MEASURE_NEG_DUTY_CYCLE"}, {7, "POWER_MEASURE_POS_PULSE_WIDTH"},
        {8, "POWER_MEASURE_NEG_PULSE_WIDTH"}, {20, "POWER_MEASURE_CYCLE_MEAN"},    {22, "POWER_MEASURE_CYCLE_RMS"},
        {1, "POWER_MEASURE_FREQUENCY"},       {0, "POWER_MEASURE_PERIOD"},         {3, "POWER_MEASURE_RISE_TIME"},
        {4, "POWER_MEASURE_FALL_TIME"},
    };
    for (int row = 0; row < PowerMeasure::pickerRows; ++row) {
        const Row& r = rows[row];
        EXPECT_EQ(PowerMeasure::slotValueOfRow(row), r.code) << row;
        EXPECT_EQ(PowerMeasure::rowOfSlotValue(r.code), row) << row;
        EXPECT_EQ(PowerMeasure::slotTitle(r.code), LOCALIZE(r.key)) << row;
    }
    // Rows just past either end give the code for none.
    EXPECT_EQ(PowerMeasure::slotValueOfRow(16), 0xFF);
    EXPECT_EQ(PowerMeasure::slotValueOfRow(-1), 0xFF);
    // Codes named but not offered open the picker on none.
    for (uint8_t code : {2, 9, 10, 11, 12, 14, 15, 16, 23, 200})
        EXPECT_EQ(PowerMeasure::rowOfSlotValue(code), 0) << int(code);
    // Code 14 has a title but no row, while 23 has neither and gives an empty title.
    EXPECT_EQ(PowerMeasure::slotTitle(14), LOCALIZE("POWER_MEASURE_AMPLITUDE"));
    EXPECT_EQ(PowerMeasure::slotTitle(23), "");
}

class PowerMeasureMenuTest : public PowerViewMenuStage {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; callers
    // therefore assert the pointer themselves before using it.
    PowerMeasureMenu* openMeasure()
    {
        PowerMeasureMenu* menu = open<PowerMeasureMenu>(4);
        EXPECT_NE(menu, nullptr);
        return menu;
    }
};

TEST_F(PowerMeasureMenuTest, AFreshConfigurationShowsSixEmptySlots)
{
    PowerMeasureMenu* menu = openMeasure();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getContentItems().size(), 6u);
    // Slots are numbered from 1 in the menu but from 0 in measurementSlots.
    for (int slot = 1; slot <= PowerMeasure::slotCount; ++slot) {
        EXPECT_EQ(menu->slotButton(slot)->getTitleText(), LOCALIZE("POWER_MEASURE_NONE")) << slot;
        EXPECT_FLOAT_EQ(menu->slotButton(slot)->getContentSize().width, menu->getContentSize().width - 10);
    }
}

TEST_F(PowerMeasureMenuTest, AChosenRowIsStoredInItsSlotOnly)
{
    PowerMeasureMenu* menu = openMeasure();
    ASSERT_NE(menu, nullptr);
    tapCentreOf(menu->slotButton(3));
    EXPECT_EQ(menu->editedSlot(), 3);
    // Row 13 is the period with code 0, so slot 3 puts 0 at index 2 and the other five places keep
    // 0xFF.
    choose({13});
    const std::array<uint8_t, 6> expected{0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(state.powerSettings.measurementSlots, expected);
    EXPECT_EQ(menu->slotButton(3)->getTitleText(), LOCALIZE("POWER_MEASURE_PERIOD"));
    EXPECT_EQ(menu->slotButton(2)->getTitleText(), LOCALIZE("POWER_MEASURE_NONE"));
    EXPECT_TRUE(resends.empty());
}

TEST_F(PowerMeasureMenuTest, AStoredCodeWithoutARowShowsItsNameAndOpensOnNone)
{
    state.powerSettings.measurementSlots[0] = 14;
    PowerMeasureMenu* menu = openMeasure();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->slotButton(1)->getTitleText(), LOCALIZE("POWER_MEASURE_AMPLITUDE"));
    menu->openPicker(1);
    PickerViewMenu* picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getCurrentRows(), std::vector<int>{0});
    choose({0});
    // The picker already stood on row 0, yet the tap on it counts as a choice and replaces 14 with
    // 0xFF.
    EXPECT_EQ(state.powerSettings.measurementSlots[0], 0xFF);
}

} // namespace
