/*
 * Fills the shared application state with odd settings, takes a byte snapshot, then opens four
 * menu types in turn and forces a refresh of each one. The snapshot must still match after each
 * round. The state outlives a test, so the fixture resets the records it touched.
 */
#include "../../../support/MenusOnScene.h"
#include "MainSceneHooks.h"
#include "MenuStage.h"

#include "ui/dialogs/MenuLayer.h"

#include <cstdint>
#include <vector>

namespace {

using kite::Rect;
using menus_test::MenuStage;

class MenuRefreshTest : public MenuStage {
protected:
    // Runs before the MenuStage destructor, which itself puts back only the display class. The
    // menus go first, so none is open while the records beneath them are reset.
    void TearDown() override
    {
        controller->removeAllMenus();
        state.spectrumSettings = SpectrumSettings{};
        state.commonSettings = CommonSettings{};
        state.demoSettings = DemoSettings{};
        state.hardware = HardwareInfo{};
        state.deviceConnected = false;
    }
};

// Opening a menu and refreshing it, without a touch on a control, leaves
// every stored setting as it was, unusual values included.
TEST_F(MenuRefreshTest, OpeningAndRefreshingChangesNoSetting)
{
    kite::test::showMenusOn(stage.scene);
    state.spectrumSettings.waterfallColorScheme = 3;
    state.spectrumSettings.heatMapColorScheme = 1;
    state.demoSettings.demoModel = 6;
    state.demoSettings.demoScenario = 0;
    // Values off the sliders' grids, and an instrument that builds every
    // row of the spectrum menu.
    state.spectrumSettings.holdTimeSeconds = 1.0f;
    state.spectrumSettings.averageTimeSeconds = 0.7f;
    state.spectrumSettings.decayAmount = 2.345f;
    state.spectrumSettings.ssidRefreshSeconds = 25.0f;
    state.spectrumSettings.traceWave = {TraceWave::decay, TraceWave::average, static_cast<TraceWave>(9)};
    state.commonSettings.externalAttenuation = -3.5f;
    state.commonSettings.internalAttenuationIndex = 6;
    state.hardware.supports2p4GHz = state.hardware.ssid2p4GHz = state.hardware.supportsAttenuator = 1;
    state.hardware.ssidWithoutScanPhases = 0;
    state.deviceConnected = true;
    // Taken once, after the last assignment and before the first menu, so a change made by an
    // earlier type would also fail the later rounds.
    const std::vector<uint8_t> before = menus_test::settingsBytes(state);
    for (int type : {0, 5, 8, 9}) {
        SCOPED_TRACE(type);
        controller->showMenu(type, Rect(400, 0, 100, 75));
        ASSERT_EQ(controller->getMenus().size(), 1u);
        frame();
        advance(0.6f);
        // Only marks the menu; the frame that follows does the refresh.
        controller->getMenus().front()->setNeedsContentUpdate();
        frame();
        EXPECT_EQ(menus_test::settingsBytes(state), before);
        controller->removeAllMenus();
    }
}

} // namespace
