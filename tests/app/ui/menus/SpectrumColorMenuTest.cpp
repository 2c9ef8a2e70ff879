/*
 * Opens the spectrum colour menu and checks that the scheme chosen is stored for both the heat map
 * and the waterfall and that it marks every band for redrawing. Tests set the state, run a frame
 * so that the buttons take it over, and read the selection back through selected(). The band flags
 * live in the shared state, so they are cleared before and after each test.
 */
#include "../../../support/MenusOnScene.h"
#include "MenuStage.h"

#include "ui/Button.h"
#include "ui/menus/SpectrumColorMenu.h"

#include <string>
#include <vector>

namespace {

using kite::Rect;
using menus_test::MenuStage;

class SpectrumColorMenuTest : public MenuStage {
protected:
    void SetUp() override
    {
        // A fresh state asks every band for a rebuild; these tests start from none pending.
        clearBandFlags();
        kite::test::showMenusOn(stage.scene);
        controller->showMenu(5, Rect(400, 0, 100, 75));
        menu = dynamic_cast<SpectrumColorMenu*>(controller->getMenus().front());
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override
    {
        state.spectrumSettings = SpectrumSettings{};
        clearBandFlags();
    }
    void clearBandFlags()
    {
        // One chained assignment clears all four flags; one left set could pass for the work of a
        // choice.
        for (SpectrumBandData& band : state.bands)
            band.heatMapRebuild = band.heatMapChanged = band.waterfallDirty = band.tracesNeedRedraw = false;
    }
    // One entry per button in the menu's order, read from the title colour, so it is up to date
    // only after a frame.
    std::vector<bool> selected() const
    {
        std::vector<bool> shown;
        for (kite::ui::Button* button : menu->getButtons())
            shown.push_back(button->getTitleColor() == MenuLayer::kTitleSelected);
        return shown;
    }

    SpectrumColorMenu* menu = nullptr;
};

TEST_F(SpectrumColorMenuTest, FourFullWidthButtonsWithTheStoredSchemeSelected)
{
    state.spectrumSettings.waterfallColorScheme = 1;
    frame();
    std::vector<std::string> titles;
    for (kite::ui::Button* button : menu->getButtons()) {
        titles.push_back(button->getTitleText());
        // The menu is 288 wide here, and 10 of that stay free beside the button.
        EXPECT_EQ(button->getContentSize().width, 288 - 10);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"RAINBOW", "FIRE", "X-RAY", "GREEN"}));
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false, false}));
}

TEST_F(SpectrumColorMenuTest, ChoosingXRayStoresBothSchemesAndRedrawsEveryBand)
{
    frame();
    // Band 1 goes in with a rebuild already pending, so it alone must come out with heatMapChanged
    // still false.
    state.bands[1].heatMapRebuild = true;
    menu->chooseScheme(2);
    EXPECT_EQ(state.spectrumSettings.heatMapColorScheme, 2);
    EXPECT_EQ(state.spectrumSettings.waterfallColorScheme, 2);
    for (size_t i = 0; i < state.bands.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(state.bands[i].heatMapRebuild);
        EXPECT_TRUE(state.bands[i].waterfallDirty) << "every band's waterfall, not only 2.4 GHz";
        EXPECT_EQ(state.bands[i].heatMapChanged, i != 1) << "a pending rebuild keeps its counts";
    }
    EXPECT_TRUE(menu->isContentDirty());
    frame();
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(SpectrumColorMenuTest, AStoredSchemeOutsideTheFourSelectsNone)
{
    // The four buttons stand for schemes 0 to 3, so 7 matches none of them.
    state.spectrumSettings.waterfallColorScheme = 7;
    frame();
    EXPECT_EQ(selected(), (std::vector<bool>(4, false)));
}

TEST_F(SpectrumColorMenuTest, WidthByDeviceClass)
{
    for (const auto& [cls, width] : std::vector<std::pair<int, float>>{{0, 480}, {1, 288}, {2, 288}, {3, 288}}) {
        // The width is worked out from the class at each call, so the open menu answers for all
        // four.
        state.displayClass = cls;
        EXPECT_FLOAT_EQ(menu->getMenuWidth(), width) << cls;
    }
}

} // namespace
