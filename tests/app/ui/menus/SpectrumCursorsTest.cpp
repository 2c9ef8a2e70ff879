/*
 * Drives the spectrum cursors menu on the power-view test stage and checks both the widgets it
 * shows and the shared cursor settings it writes. The app state is set before the menu opens,
 * because its rows depend on the display mode and the selected orientation. Later choices change
 * the state at once, and the widgets are read after another frame. Vertical cursors keep their
 * choice in unitType and unitOption, horizontal ones in unitType2 and unitOption2, and the static
 * setters write to the pair of the orientation selected. One test uses those setters with no menu
 * open.
 */
#include "PowerViewMenuStage.h"

#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/menus/SpectrumCursors.h"

#include <string>
#include <vector>

namespace {

using menus_test::PowerViewMenuStage;
using C = SpectrumCursors;

class SpectrumCursorsTest : public PowerViewMenuStage {
protected:
    SpectrumCursors* openCursors()
    {
        SpectrumCursors* menu = open<SpectrumCursors>(2);
        // ASSERT_NE cannot be used in a function that returns a value, so this only records the
        // failure and each caller asserts again before using the pointer.
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    // The titles of the option row's segments, left to right.
    static std::vector<std::string> optionTitles(SpectrumCursors* menu)
    {
        std::vector<std::string> titles;
        // Children that are not buttons, such as a caption, fail the cast and are left out.
        for (kite::Node* child : menu->unitOptionRow()->getChildren())
            if (auto* button = dynamic_cast<kite::ui::Button*>(child))
                titles.push_back(button->getTitleText());
        return titles;
    }
    static size_t widgetsIn(kite::ui::Layout* row) { return static_cast<size_t>(row->getChildrenCount()); }
};

TEST_F(SpectrumCursorsTest, HorizontalCursorsInThePowerDisplayOfferBaseAndRatio)
{
    // Orientation is two flags that must be kept opposite; no menu exists yet to do that, so both
    // are set by hand.
    state.cursors.verticalSelected = 0;
    state.cursors.horizontalSelected = 1;
    SpectrumCursors* menu = openCursors();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->unitTypeRow(), nullptr);
    EXPECT_EQ(widgetsIn(menu->unitTypeRow()), 2u);
    // The phase button still exists but has no parent, so it takes no share of the row.
    EXPECT_EQ(menu->unitTypeButton(C::Phase)->getParent(), nullptr);
    // Rows are 10 points narrower than the menu. Two types get inner / 2 each, three get inner /
    // 3.
    const float inner = menu->getContentSize().width - 10;
    EXPECT_FLOAT_EQ(menu->unitTypeButton(C::Base)->getContentSize().width, inner / 2);
    EXPECT_EQ(optionTitles(menu), std::vector<std::string>{"dBm"});
    // A single option stretches over all that the caption and one spacing leave.
    EXPECT_FLOAT_EQ(menu->unitOptionButton(0)->getContentSize().width,
                    inner - (menu->unitOptionLabel()->getContentSize().width + menu->getItemSpacing()));

    state.commonSettings.units = PowerUnits::watts;
    // The units were changed directly in the state, so the menu must be told to lay out again
    // before its titles follow.
    menu->setNeedsLayout();
    frame();
    EXPECT_EQ(optionTitles(menu), std::vector<std::string>{"mW"});

    menu->chooseUnitType(C::Ratio);
    frame();
    EXPECT_EQ(state.cursors.unitType2, C::Ratio);
    EXPECT_EQ(state.cursors.unitType, C::Base) << "the vertical cursors keep theirs";
    EXPECT_EQ(optionTitles(menu),
              (std::vector<std::string>{LOCALIZE("CURSOR_UNIT_OPTION_GRID"), LOCALIZE("CURSOR_UNIT_OPTION_CURSOR")}));
    EXPECT_EQ(menu->unitOptionLabel()->getString(), LOCALIZE("CURSOR_UNIT_RATIO_TITLE"));
    EXPECT_TRUE(selected(menu->unitTypeButton(C::Ratio)));

    tapCentreOf(menu->orientationButton(true));
    frame();
    EXPECT_EQ(state.cursors.verticalSelected, 1);
    EXPECT_EQ(state.cursors.horizontalSelected, 0);
    EXPECT_EQ(widgetsIn(menu->unitTypeRow()), 3u) << "phase is back, between base and ratio";
    // The index proves the place: a button merely appended on its return would sit at 2, after
    // ratio.
    EXPECT_EQ(menu->unitTypeRow()->getChildren().at(1), menu->unitTypeButton(C::Phase));
    EXPECT_TRUE(selected(menu->unitTypeButton(C::Base)));
    EXPECT_EQ(optionTitles(menu), (std::vector<std::string>{"s", "Hz"}));
    EXPECT_FLOAT_EQ(menu->unitTypeButton(C::Phase)->getContentSize().width, inner / 3);
}

TEST_F(SpectrumCursorsTest, VerticalCursorsInTheSpectrumDisplayChooseHertzWithoutAReference)
{
    state.commonSettings.displayMode = DisplayMode::spectrum;
    SpectrumCursors* menu = openCursors();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->unitTypeRow(), nullptr) << "unit types belong to the power display";
    EXPECT_EQ(menu->getContentItems().size(), 4u);
    EXPECT_EQ(optionTitles(menu), (std::vector<std::string>{"s", "Hz"}));
    // Copied before the tap to prove that changing the unit moves no cursor.
    const CursorSettings before = state.cursors;
    tapCentreOf(menu->unitOptionButton(1));
    frame();
    EXPECT_EQ(state.cursors.unitOption, 1);
    EXPECT_EQ(state.cursors.positions, before.positions);
    EXPECT_TRUE(selected(menu->unitOptionButton(1)));
    EXPECT_FALSE(selected(menu->unitOptionButton(0)));
}

// Choosing the cursor reference captures where the cursors stand, lower first.
TEST_F(SpectrumCursorsTest, TheCursorOptionCapturesTheReferencePair)
{
    struct Case {
        bool vertical;
        uint8_t type;
        size_t pair;
        size_t reference;
    };
    // Vertical cursors stand in slots 0 and 1 with their reference in 8 and 9; horizontal ones
    // stand in 2 and 3 with theirs in 6 and 7.
    const Case cases[] = {{true, C::Ratio, 0, 8}, {true, C::Phase, 0, 8}, {false, C::Ratio, 2, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // The first two cases share slots 8 and 9, so without a reset the second could pass on the
        // first one's capture.
        state.cursors = CursorSettings{};
        state.cursors.verticalSelected = c.vertical;
        state.cursors.horizontalSelected = !c.vertical;
        state.cursors.positions[c.pair] = 0.8f;
        state.cursors.positions[c.pair + 1] = 0.3f;
        // The type goes first, so that choosing option 1 meets a type that has a cursor reference.
        C::setOrientationUnitType(c.type);
        C::setOrientationUnitOption(1);
        EXPECT_EQ(state.cursors.positions[c.reference], 0.3f);
        EXPECT_EQ(state.cursors.positions[c.reference + 1], 0.8f);
        EXPECT_EQ(c.vertical ? state.cursors.unitOption : state.cursors.unitOption2, 1);
    }
    // Base units, option 0 and the spectrum display capture nothing.
    for (int variant = 0; variant < 3; ++variant) {
        // Each variant breaks one condition and keeps the other two: 0 the type, 1 the option, 2
        // the display.
        state.cursors = CursorSettings{};
        state.commonSettings.displayMode = variant == 2 ? DisplayMode::spectrum : DisplayMode::power;
        state.cursors.positions[0] = 0.8f;
        state.cursors.positions[1] = 0.3f;
        C::setOrientationUnitType(variant == 0 ? C::Base : C::Ratio);
        C::setOrientationUnitOption(variant == 1 ? 0 : 1);
        // 0.25 and 0.75 are what fresh settings hold here; a capture would have left 0.3 and 0.8.
        EXPECT_EQ(state.cursors.positions[8], 0.25f) << variant;
        EXPECT_EQ(state.cursors.positions[9], 0.75f) << variant;
    }
}

TEST_F(SpectrumCursorsTest, TheWaterfallDisablesTheOrientation)
{
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.spectrumSettings.viewMode = ViewMode::waterfall;
    SpectrumCursors* menu = openCursors();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->orientationButton(true)->isEnabled());
    EXPECT_FALSE(menu->orientationButton(false)->isEnabled());
    EXPECT_TRUE(menu->switchButton(false)->isEnabled());
    menu->setEnabled(true);
    menu->setTracking(true);
    frame();
    EXPECT_TRUE(selected(menu->switchButton(true)));
    EXPECT_TRUE(selected(menu->movementButton(true)));
    EXPECT_EQ(state.cursors.cursorsOn, 1);
    EXPECT_EQ(state.cursors.tracking, CursorTracking::tracking);
}

TEST_F(SpectrumCursorsTest, EachOrientationKeepsItsOwnTypeAndOption)
{
    SpectrumCursors* menu = openCursors();
    ASSERT_NE(menu, nullptr);
    menu->chooseUnitType(C::Phase);
    menu->chooseUnitOption(1);
    // The vertical choice of phase and option 1 is already stored, so base and 0 below show that
    // it did not leak across.
    menu->setVertical(false);
    frame();
    EXPECT_EQ(C::orientationUnitType(), C::Base);
    EXPECT_EQ(C::orientationUnitOption(), 0);
    menu->chooseUnitType(C::Ratio);
    menu->setVertical(true);
    frame();
    EXPECT_EQ(C::orientationUnitType(), C::Phase);
    EXPECT_EQ(C::orientationUnitOption(), 1);
    // Vertical is selected again, so the accessors no longer reach the horizontal choice and its
    // fields are read directly.
    EXPECT_EQ(state.cursors.unitType2, C::Ratio);
    EXPECT_EQ(state.cursors.unitOption2, 0);
    EXPECT_EQ(optionTitles(menu), (std::vector<std::string>{LOCALIZE("CURSOR_UNIT_OPTION_DIVISION"),
                                                            LOCALIZE("CURSOR_UNIT_OPTION_CURSOR")}));
    EXPECT_TRUE(selected(menu->unitOptionButton(1)));
}

} // namespace
