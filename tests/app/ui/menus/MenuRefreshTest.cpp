#include "MainSceneHooks.h"
#include "MenuStage.h"

#include "ui/menus/MenuLayer.h"

#include <cstdint>
#include <vector>

namespace {

using kite::Rect;
using menus_test::MenuStage;

class MenuRefreshTest : public MenuStage {
protected:
    void TearDown() override
    {
        controller->removeAllMenus();
        state.spectrumSettings = SpectrumSettings{};
        state.demoSettings = DemoSettings{};
    }
};

// Opening a menu and refreshing it, without a touch on a control, leaves
// every stored setting as it was, unusual values included.
TEST_F(MenuRefreshTest, OpeningAndRefreshingChangesNoSetting)
{
    controller->setScene(stage.scene);
    state.spectrumSettings.waterfallColorScheme = 3;
    state.spectrumSettings.heatMapColorScheme = 1;
    state.demoSettings.demoModel = 6;
    state.demoSettings.demoScenario = 0;
    const std::vector<uint8_t> before = menus_test::settingsBytes(state);
    for (int type : {5, 8, 9}) {
        SCOPED_TRACE(type);
        controller->showMenu(type, Rect(400, 0, 100, 75));
        ASSERT_EQ(controller->getMenus().size(), 1u);
        frame();
        advance(0.6f);
        controller->getMenus().front()->setNeedsContentUpdate();
        frame();
        EXPECT_EQ(menus_test::settingsBytes(state), before);
        controller->removeAllMenus();
    }
}

} // namespace
