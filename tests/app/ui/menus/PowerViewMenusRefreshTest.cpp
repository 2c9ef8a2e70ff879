#include "PowerViewMenuStage.h"

#include <vector>

namespace {

using menus_test::PowerViewMenuStage;

class PowerViewMenusRefreshTest : public PowerViewMenuStage {};

// Opening the power view's menus and the cursors menu and refreshing them,
// without a touch on a control, leaves every stored setting as it was,
// unusual values included; no settings are resent.
TEST_F(PowerViewMenusRefreshTest, OpeningAndRefreshingChangesNoSetting)
{
    connectInstrument();
    state.hardware.powerCalibration.offset = -41.0f;
    state.powerSettings.triggerPosition = 2.0f;
    state.powerSettings.triggerHoldoff = -1.891f;
    state.powerSettings.analogLevel = -41.0f;
    state.powerSettings.measurementSlots = {14, 0xFF, 2, 22, 0, 3};
    state.commonSettings.externalAttenuation = -3.456f;
    state.commonSettings.internalAttenuationIndex = 7;
    state.cursors.verticalSelected = 0;
    state.cursors.horizontalSelected = 1;
    state.cursors.unitType2 = 1;
    state.cursors.unitOption2 = 1;
    for (uint8_t power : {1, 0}) {
        state.powerSettings.triggerPower = static_cast<TriggerSource>(power);
        const std::vector<uint8_t> before = slotBytes();
        for (int type : {1, 2, 4, 7}) {
            SCOPED_TRACE(type);
            controller->showMenu(type, kite::Rect(400, 0, 100, 75));
            ASSERT_EQ(controller->getMenus().size(), 1u);
            frame();
            advance(0.6f);
            controller->getMenus().front()->setNeedsContentUpdate();
            controller->getMenus().front()->setNeedsLayout();
            frame();
            frame();
            EXPECT_EQ(slotBytes(), before);
            controller->removeAllMenus();
        }
    }
    EXPECT_TRUE(resends.empty());
}

} // namespace
