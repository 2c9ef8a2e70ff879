/*
 * Checks the power menu from its number formatting up to its effect on the shared state. The first
 * tests cover the conversions between attenuation values, picker rows and titles without a stage.
 * The fixture tests then open the menu with or without an instrument, choose through the pickers,
 * and grab, hide and clear the reference channel. Settings and the reference change at once, but
 * buttons follow only when a frame refreshes the menu, which is why frames are run before button
 * states are read.
 */
#include "PowerViewMenuStage.h"

#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "ui/Button.h"
#include "ui/menus/AttenuationTitles.h"
#include "ui/menus/PowerMenu.h"

#include <string>
#include <vector>

namespace {

using menus_test::PowerViewMenuStage;
using Rows = std::vector<int>;

// The internal titles come from the instrument's own table, so a step reads
// what AppState::attenuationOffset adds.
TEST(AttenuationTitles, InternalStepsFromTheInstrumentsTable)
{
    HardwareInfo h;
    h.attenuationSteps = {0, 4, 8, 12, 16.5f, 20, 24, 28};
    h.attenuationStepCount = 8;
    // Whole steps are shown without decimals and others with two, so entry 4, 16.5, reads "16.50
    // dBm". An index on either side of the table gives UNKNOWN.
    const std::vector<std::pair<int, std::string>> cases{{0, "0 dBm"},  {1, "4 dBm"},   {4, "16.50 dBm"},
                                                         {7, "28 dBm"}, {8, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& [index, title] : cases)
        EXPECT_EQ(attenuationTitle(h, index), title) << index;
    // Entry 3 still holds 12 in the table, but with a count of 3 the last valid index is 2. The
    // count decides, not what the table contains.
    h.attenuationStepCount = 3;
    EXPECT_EQ(attenuationStepCount(h), 3);
    EXPECT_EQ(attenuationTitle(h, 3), "UNKNOWN") << "past the valid entries";
    h.attenuationStepCount = 40;
    EXPECT_EQ(attenuationStepCount(h), 8) << "never past the table's places";
    // A default description has no valid steps, so even index 0 has no title.
    EXPECT_EQ(attenuationTitle(HardwareInfo{}, 0), "UNKNOWN");
}

TEST(AttenuationTitles, ExternalOffsetToRowsAndBack)
{
    // The rows are sign (0 minus, 1 plus), whole part, hundredths and the unit. -3.456 rounds to 3
    // and 46, 150 is held at 99.99, and 0.004 rounds down to zero. Zero takes the plus row,
    // negative zero included.
    const std::vector<std::pair<float, Rows>> cases{
        {-3.456f, {0, 3, 46, 0}}, {150.0f, {1, 99, 99, 0}}, {0.004f, {1, 0, 0, 0}},   {-3.5f, {0, 3, 50, 0}},
        {0.0f, {1, 0, 0, 0}},     {-0.0f, {1, 0, 0, 0}},    {99.99f, {1, 99, 99, 0}}, {12.05f, {1, 12, 5, 0}},
    };
    for (const auto& [db, rows] : cases)
        EXPECT_EQ(externalAttenuationRows(db), rows) << db;
    // The way back adds the whole part and a hundredth of the third row, then applies the sign: 12
    // + 5/100 gives 12.05.
    EXPECT_FLOAT_EQ(externalAttenuationFromRows({1, 12, 5, 0}), 12.05f);
    EXPECT_FLOAT_EQ(externalAttenuationFromRows({0, 3, 50, 0}), -3.5f);
    EXPECT_FLOAT_EQ(externalAttenuationFromRows({0, 7}), -7.0f) << "a missing hundredths row counts 0";
    EXPECT_EQ(externalAttenuationTitle(10.0f), "10.00 dBm");
    // The title keeps the sign of a negative zero, although the rows above open on plus for it.
    EXPECT_EQ(externalAttenuationTitle(-0.0f), "-0.00 dBm");
    // Hundredths are padded to two digits, so row 5 reads "05"; a row past 99 reads "-".
    const std::vector<std::pair<Rows, std::string>> titles{{{0, 0}, "-"},   {{0, 1}, "+"},   {{1, 5}, "05"},
                                                           {{2, 99}, "99"}, {{2, 100}, "-"}, {{3, 0}, "dBm"}};
    for (const auto& [at, title] : titles)
        EXPECT_EQ(externalAttenuationRowTitle(at[0], at[1]), title) << at[0] << " " << at[1];
    // The unit column has a single row, and a column past it has none.
    for (const auto& [column, count] : std::vector<std::pair<int, int>>{{0, 2}, {1, 100}, {2, 100}, {3, 1}, {4, 0}})
        EXPECT_EQ(externalAttenuationRowCount(column), count) << column;
}

class PowerMenuTest : public PowerViewMenuStage {
protected:
    // Returns null after a recorded failure if the menu did not open, so each caller asserts the
    // result before using it.
    PowerMenu* openPower()
    {
        PowerMenu* menu = open<PowerMenu>(1);
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    // A live channel with three traces, the last two drawn with opacities.
    void fillLiveChannel()
    {
        // Three history entries but only two opacities: the lists differ in length on purpose,
        // which lets the grab test tell what was kept of each.
        PowerChannel& live = state.liveChannel;
        live.history = {{1, 2}, {3, 4}, {5, 6}};
        live.processedHistory = {{0, 1}, {0, 3}, {0, 5}};
        live.alpha = {0.5f, 1.0f};
    }
};

TEST_F(PowerMenuTest, WithoutAnInstrumentOnlyTheReferenceRowIsThere)
{
    PowerMenu* menu = openPower();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getContentItems().size(), 1u);
    // The accessors give null for a row that was not built, so they also tell which rows exist.
    EXPECT_EQ(menu->internalButton(), nullptr);
    EXPECT_EQ(menu->externalButton(), nullptr);
    EXPECT_FALSE(menu->clearButton()->isEnabled()) << "nothing grabbed to clear";
}

TEST_F(PowerMenuTest, AttenuationRowsFollowTheInstrumentAtOpening)
{
    connectInstrument();
    state.commonSettings.internalAttenuationIndex = 2;
    state.commonSettings.externalAttenuation = -3.5f;
    PowerMenu* menu = openPower();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getContentItems().size(), 3u);
    // Index 2 of the steps set by connectInstrument is 10.
    EXPECT_EQ(menu->internalButton()->getTitleText(), "10 dBm");
    EXPECT_EQ(menu->externalButton()->getTitleText(), "-3.50 dBm");
    const float inner = menu->getContentSize().width - 10;
    // Positions are at the buttons' centres, so half the width is taken off to compare the left
    // edges.
    EXPECT_FLOAT_EQ(menu->internalButton()->getPosition().x - menu->internalButton()->getContentSize().width / 2,
                    menu->externalButton()->getPosition().x - menu->externalButton()->getContentSize().width / 2)
        << "both value buttons start at the same place";
    // Three buttons share the inner width with two gaps between them.
    EXPECT_FLOAT_EQ(menu->grabButton()->getContentSize().width, (inner - 2 * menu->getItemSpacing()) / 3);

    // Disconnecting while the menu is open disables the attenuation buttons but does not remove
    // their rows; the set of rows is fixed when the menu opens.
    state.deviceConnected = false;
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_EQ(menu->getContentItems().size(), 3u) << "rows are chosen once";
    EXPECT_FALSE(menu->internalButton()->isEnabled());
    EXPECT_FALSE(menu->externalButton()->isEnabled());

    state.deviceConnected = true;
    state.hardware.supportsAttenuator = 0;
    frame();
    PowerMenu* without = nullptr;
    // The attenuator flag shows only in a newly opened menu, so the old one is removed first. The
    // two rows left are the reference and the external attenuation.
    controller->removeAllMenus();
    without = openPower();
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->getContentItems().size(), 2u) << "no internal row without an attenuator";
}

TEST_F(PowerMenuTest, PickersOpenOnTheStoredValuesAndStoreTheChoice)
{
    connectInstrument();
    state.commonSettings.externalAttenuation = -3.456f;
    PowerMenu* menu = openPower();
    ASSERT_NE(menu, nullptr);
    menu->openPicker(PowerMenu::External);
    PickerViewMenu* picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getCurrentRows(), (Rows{0, 3, 46, 0}));
    choose({1, 12, 5, 0});
    EXPECT_FLOAT_EQ(state.commonSettings.externalAttenuation, 12.05f);
    EXPECT_EQ(menu->externalButton()->getTitleText(), "12.05 dBm");

    // The table has eight steps, so 9 is past its end. It is set while the menu is open; the
    // picker reads the stored value when it opens.
    state.commonSettings.internalAttenuationIndex = 9;
    menu->openPicker(PowerMenu::Internal);
    picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getCurrentRows(), Rows{0}) << "an index outside the table opens on the first step";
    choose({7});
    EXPECT_EQ(state.commonSettings.internalAttenuationIndex, 7);
    EXPECT_EQ(menu->internalButton()->getTitleText(), "35 dBm");
    // Row 7 is the 35 dB step and the external value adds 12.05, so the offset comes to 47.05.
    EXPECT_FLOAT_EQ(state.attenuationOffset(), 35.0f + 12.05f) << "the title is what the readings get";
    EXPECT_TRUE(resends.empty()) << "the power menu asks the instrument for nothing";
}

TEST_F(PowerMenuTest, GrabShowsTheReferenceAndClearEmptiesIt)
{
    connectInstrument();
    state.powerSettings.timeScaleIndex = 4;
    PowerMenu* menu = openPower();
    ASSERT_NE(menu, nullptr);
    fillLiveChannel();
    // The usage counters are running totals, so the test checks for a rise of one and not for
    // fixed values.
    const unsigned grabsBefore = usage::value(state, usage::referenceGrabs);
    const unsigned pressesBefore = usage::value(state, usage::buttonPresses);

    tapCentreOf(menu->grabButton());
    // The power view takes the reference over in the next frame.
    const PowerChannel& reference = state.referenceChannel;
    EXPECT_TRUE(reference.isValid);
    EXPECT_EQ(reference.settings.visible, 1);
    // Of the live channel's two opacities only one remains, at 1.0, and of its three history
    // entries two remain.
    EXPECT_EQ(reference.alpha, std::vector<float>{1.0f});
    EXPECT_EQ(reference.history.size(), 2u);
    EXPECT_EQ(reference.timeScaleIndex, 4);
    EXPECT_EQ(usage::value(state, usage::referenceGrabs), grabsBefore + 1);
    EXPECT_EQ(usage::value(state, usage::buttonPresses), pressesBefore + 1);
    frame();
    EXPECT_TRUE(selected(menu->referenceButton()));
    EXPECT_TRUE(menu->clearButton()->isEnabled());

    // Called directly, not by a tap, so the visible flag is checked apart from touch handling. The
    // frame is needed only for the button's look.
    menu->toggleReference();
    frame();
    EXPECT_EQ(reference.settings.visible, 0);
    EXPECT_FALSE(selected(menu->referenceButton()));
    menu->toggleReference();
    EXPECT_EQ(reference.settings.visible, 1) << "pressed twice, the flag is back";

    tapCentreOf(menu->clearButton());
    frame();
    EXPECT_FALSE(reference.isValid);
    EXPECT_TRUE(reference.history.empty());
    // With the reference cleared the time scale goes back to -1 from the 4 taken over at the grab.
    EXPECT_EQ(reference.timeScaleIndex, -1);
    EXPECT_EQ(reference.settings.visible, 1) << "clear leaves the show flag";
    EXPECT_FALSE(menu->clearButton()->isEnabled());
}

TEST_F(PowerMenuTest, GrabbingAnEmptyLiveChannelGivesAnEmptyValidReference)
{
    PowerMenu* menu = openPower();
    ASSERT_NE(menu, nullptr);
    // Validity records that a grab took place, not that there was anything to grab, so code that
    // reads a valid reference must cope with empty lists.
    menu->grabReference();
    EXPECT_TRUE(state.referenceChannel.isValid);
    EXPECT_TRUE(state.referenceChannel.history.empty());
    EXPECT_TRUE(state.referenceChannel.alpha.empty());
}

} // namespace
