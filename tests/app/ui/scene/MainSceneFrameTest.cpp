#include "SceneStage.h"

#include "records/Time.h"
#include "ui/menus/AlertViewLayer.h"
#include "ui/menus/MenuController.h"
#include "ui/scene/MenuBar.h"
#include "ui/views/GridLayer.h"
#include "2d/Sprite.h"
#include "ui/Text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using kite::test::SceneStage;

// The frame update's steps on a scene with its views, at chosen times.
class MainSceneFrameTest : public SceneStage {
protected:
    MainSceneFrameTest()
    {
        state.followPlayPosition = true;
        state.replayPaused = 0;
        state.windowStart = now - 60'000;
        state.windowEnd = now;
        state.playPosition = now;
        MenuController::getInstance()->setScene(scene);
    }
    ~MainSceneFrameTest() override
    {
        MenuController::getInstance()->setScene(nullptr);
        state.batteryVoltage = std::numeric_limits<float>::quiet_NaN();
        state.batteryLowAlertShown = false;
        state.batteryAlertLevel = 0;
        state.amplitudeBottom = AppState::defaultAmplitudeBottom;
        state.amplitudeTop = -10.0f;
    }

    void frame(int64_t at) { scene->updateAt(0.016f, at); }

    const int64_t now = currentTimeMillis() + 3 * MainScene::historySpanMs;
};

TEST_F(MainSceneFrameTest, BatteryAlertsCycleFromLowBatteryToTheScanOffer)
{
    state.hardware.supports2p4GHz = 1;
    state.hardware.ssid2p4GHz = 1;
    state.spectrumSettings.band = SpectrumBand::Ghz2p4;
    state.spectrumSettings.ssidScanOn = 1;

    state.batteryVoltage = 3.9f;
    frame(now + 100);
    AlertViewLayer* low = scene->shownAlert(MainScene::AlertKind::BatteryLow);
    ASSERT_NE(low, nullptr);
    low->retain();
    frame(now + 200); // raised once only
    EXPECT_EQ(scene->shownAlert(MainScene::AlertKind::BatteryLow), low);

    // The user declines it; the scan is switched off; the battery charges.
    low->dismiss(AlertViewLayer::kCancelIndex);
    EXPECT_EQ(scene->shownAlert(MainScene::AlertKind::BatteryLow), nullptr);
    state.spectrumSettings.ssidScanOn = 0;
    state.batteryVoltage = 4.6f;
    frame(now + 300);
    AlertViewLayer* offer = scene->shownAlert(MainScene::AlertKind::BatteryDetected);
    ASSERT_NE(offer, nullptr);
    offer->retain();
    frame(now + 400); // stays up while its reason holds
    EXPECT_EQ(scene->shownAlert(MainScene::AlertKind::BatteryDetected), offer);
    EXPECT_EQ(state.batteryAlertLevel, 0);
    // The scan switched on elsewhere takes the offer down.
    state.spectrumSettings.ssidScanOn = 1;
    frame(now + 500);
    EXPECT_TRUE(offer->isDismissed());
    offer->release();
    low->release();
}

TEST_F(MainSceneFrameTest, GridRowsFollowTheAxisAndACollapsedAxisLeavesThemAlone)
{
    state.hardware.supports2p4GHz = 1;
    state.amplitudeBottom = -95.0f;
    state.amplitudeTop = -5.0f;
    frame(now + 100);
    GridLayer* grid = nullptr;
    for (kite::Node* child : scene->getChildren())
        if ((grid = dynamic_cast<GridLayer*>(child)))
            break;
    ASSERT_NE(grid, nullptr);
    const float height = grid->getContentSize().height;
    const float spacing = grid->options().rowSpacing();
    EXPECT_NEAR(spacing, (height - 4.0f) / 9.0f, 1e-3);

    // A window collapsed to nothing would give an endless row loop.
    state.amplitudeTop = -95.0f;
    frame(now + 200);
    EXPECT_FLOAT_EQ(grid->options().rowSpacing(), spacing);
}

TEST_F(MainSceneFrameTest, ToolbarShowsLiveWithinThreeSecondsAndTheBatteryLevel)
{
    state.hardware.supports2p4GHz = 1;
    frame(now + 100);
    MenuBar* bar = scene->menuBar();
    ASSERT_NE(bar, nullptr);
    state.followPlayPosition = false;
    state.replayPaused = 1;
    state.playPosition = now + 200 - 2999;
    frame(now + 200);
    EXPECT_EQ(bar->liveText()->getOpacity(), 255);
    state.playPosition = now + 300 - 3001;
    frame(now + 300);
    EXPECT_EQ(bar->liveText()->getOpacity(), 0);

    state.deviceConnected = true;
    state.batteryVoltage = 4.7f;
    frame(now + 400);
    EXPECT_TRUE(bar->isConnected());
    EXPECT_EQ(bar->connectionIcon()->getColor(), kite::Color3B(255, 255, 0));
    state.deviceConnected = false;
    state.followPlayPosition = true;
    state.replayPaused = 0;
}

TEST_F(MainSceneFrameTest, BuyHardwareAlertOnceAfterFiveMinutesWithoutAnInstrument)
{
    state.hardware.supports2p4GHz = 1;
    frame(now);
    frame(now + 299'999);
    EXPECT_EQ(scene->shownAlert(MainScene::AlertKind::BuyHardware), nullptr);
    frame(now + 300'000);
    AlertViewLayer* alert = scene->shownAlert(MainScene::AlertKind::BuyHardware);
    ASSERT_NE(alert, nullptr);
    alert->retain();
    // An instrument connecting takes it down; it never comes back.
    state.deviceConnected = true;
    frame(now + 300'100);
    EXPECT_TRUE(alert->isDismissed());
    state.deviceConnected = false;
    frame(now + 900'000);
    EXPECT_EQ(scene->shownAlert(MainScene::AlertKind::BuyHardware), nullptr);
    alert->release();
}

TEST_F(MainSceneFrameTest, SiteEvaluationConfirmationWaitsForAGradedNetwork)
{
    state.hardware.supports2p4GHz = 1;
    // Requested before any graded network: it waits.
    state.siteEvaluationPending = true;
    frame(now + 200);
    EXPECT_TRUE(state.siteEvaluationPending);
    auto* ap = new AccessPoint();
    ap->bssid = {0x02, 0, 0, 0, 0, 7};
    ap->grade = 3.0f;
    state.accessPoints.push_back(ap);
    frame(now + 300);
    EXPECT_FALSE(state.siteEvaluationPending);
    EXPECT_NE(scene->shownAlert(MainScene::AlertKind::SiteEvaluationConfirm), nullptr);
}

} // namespace
