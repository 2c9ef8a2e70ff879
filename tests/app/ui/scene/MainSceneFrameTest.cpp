#include "../../../support/MenusOnScene.h"
#include "SceneStage.h"

#include "2d/Sprite.h"
#include "records/Time.h"
#include "ui/Text.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuController.h"
#include "ui/scene/toolbar/MenuBar.h"
#include "ui/views/overlay/GridLayer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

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
        kite::test::showMenusOn(scene);
    }
    ~MainSceneFrameTest() override
    {
        kite::test::hideMenus();
        state.batteryVoltage = std::numeric_limits<float>::quiet_NaN();
        state.batteryLowAlertShown = false;
        state.batteryAlertLevel = 0;
        state.amplitudeBottom = AppState::defaultAmplitudeBottom;
        state.amplitudeTop = -10.0f;
        state.demoSettings = DemoSettings{};
        state.graticuleBits = AppState::allGraticuleBits;
        state.siteEvaluationTarget = SiteEvaluationTarget{};
        state.clearSelectedNetwork = false;
    }

    void frame(int64_t at) { scene->updateAt(0.016f, at); }

    // The scene's grids, main (or upper) first.
    std::vector<GridLayer*> grids() const
    {
        std::vector<GridLayer*> found;
        for (kite::Node* child : scene->getChildren())
            if (auto* grid = dynamic_cast<GridLayer*>(child))
                found.push_back(grid);
        return found;
    }

    // What the scene asked of the instrument link.
    std::vector<std::string> requests;
    void recordRequests()
    {
        scene->setSettingsChangeRequest([this](bool, bool, bool) { requests.push_back("change"); });
        scene->setSettingsChangeWithScanRequest([this](bool, bool, bool) { requests.push_back("scan"); });
    }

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
    ASSERT_FALSE(grids().empty());
    GridLayer* grid = grids().front();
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
    // Plugged in, but its reads fail or its stream stopped: the plug shows
    // it not streaming, the bar keeps a connected instrument's buttons.
    state.linkInterrupted = true;
    frame(now + 450);
    EXPECT_TRUE(bar->isConnected());
    EXPECT_FALSE(bar->isStreaming());
    EXPECT_EQ(bar->connectionIcon()->getColor(), kite::Color3B(255, 255, 255));
    state.linkInterrupted = false;
    frame(now + 480);
    EXPECT_TRUE(bar->isStreaming());
    EXPECT_EQ(bar->connectionIcon()->getColor(), kite::Color3B(255, 255, 0));
    // Off the bus and awaited: it keeps its place, the bar offers the demo
    // meanwhile, and its own buttons once it is back.
    state.instrumentAwaited = true;
    state.linkInterrupted = true;
    frame(now + 490);
    EXPECT_FALSE(bar->isConnected());
    state.instrumentAwaited = false;
    state.linkInterrupted = false;
    frame(now + 495);
    EXPECT_TRUE(bar->isConnected());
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

TEST_F(MainSceneFrameTest, InternalHardwareDemoTurnsIntoTheScanningModelOnce)
{
    state.hardware.supports2p4GHz = 1;
    int restarts = 0;
    scene->setConnectionRestart([&restarts] { ++restarts; });
    state.spectrumSettings.ssidScanOn = 0;
    state.spectrumSettings.ssidScanOff = 1;

    // The option off (as every settings load leaves it): the chosen demo runs.
    frame(now + 100);
    EXPECT_EQ(state.demoSettings.demoModel, 6);
    EXPECT_EQ(restarts, 0);

    state.demoSettings.demoActive = 1;
    state.demoSettings.demoScenario = 4;
    frame(now + 200);
    EXPECT_EQ(state.demoSettings.demoModel, 5);
    EXPECT_EQ(state.demoSettings.demoScenario, 1);
    EXPECT_EQ(state.spectrumSettings.ssidScanOn, 1);
    EXPECT_EQ(state.spectrumSettings.ssidScanOff, 0);
    EXPECT_EQ(restarts, 1);
    frame(now + 300);
    EXPECT_EQ(restarts, 1);

    // An instrument replaces every demo.
    state.deviceConnected = true;
    state.demoSettings.demoModel = 2;
    frame(now + 400);
    EXPECT_EQ(state.demoSettings.demoModel, 2);
    state.deviceConnected = false;
}

TEST_F(MainSceneFrameTest, GraticuleBitsSwitchTheElementsOfBothGrids)
{
    state.hardware.supports2p4GHz = 1;
    state.spectrumSettings.viewMode = ViewMode::both;
    state.graticuleBits = 0x02 | 0x08 | 0x01; // major tics and grid, and the crosshair bit
    frame(now + 100);
    const std::vector<GridLayer*> both = grids();
    ASSERT_EQ(both.size(), 2u);
    for (const GridLayer* grid : both) {
        EXPECT_FALSE(grid->options().hasCrosshairs());
        EXPECT_TRUE(grid->options().hasMajorTics());
        EXPECT_FALSE(grid->options().hasMinorTics());
        EXPECT_TRUE(grid->options().hasMajorGrid());
        EXPECT_FALSE(grid->options().hasMinorGrid());
    }
    state.graticuleBits = 0x04 | 0x10;
    frame(now + 200);
    for (const GridLayer* grid : both) {
        EXPECT_FALSE(grid->options().hasMajorTics());
        EXPECT_TRUE(grid->options().hasMinorTics());
        EXPECT_FALSE(grid->options().hasMajorGrid());
        EXPECT_TRUE(grid->options().hasMinorGrid());
    }
}

TEST_F(MainSceneFrameTest, AClearRequestForgetsTheSelectedNetwork)
{
    state.hardware.supports2p4GHz = 1;
    SiteEvaluationTarget& target = state.siteEvaluationTarget;
    target.selector = 0;
    target.ssidLength = 6;
    target.bssid = {0x02, 0, 0, 0, 0, 9};
    frame(now + 100);
    EXPECT_TRUE(target.isChosen());
    state.clearSelectedNetwork = true;
    frame(now + 200);
    EXPECT_FALSE(state.clearSelectedNetwork);
    EXPECT_FALSE(target.isChosen());
    EXPECT_EQ(target.ssidLength, 0);
    EXPECT_EQ(target.bssid, (std::array<uint8_t, 6>{}));
}

TEST_F(MainSceneFrameTest, AnUnavailableBandMovesToTheFirstSupportedOneAndResends)
{
    recordRequests();
    state.hardware.supports5GHz = 1;
    state.spectrumSettings.band = SpectrumBand::Ghz2p4;
    state.spectrumSettings.viewMode = ViewMode::waterfall;
    frame(now + 100);
    EXPECT_EQ(state.spectrumSettings.band, SpectrumBand::Ghz5);
    EXPECT_FLOAT_EQ(state.amplitudeBottom, state.bandMinimumAmplitude());
    EXPECT_FLOAT_EQ(state.amplitudeTop, state.bandMaximumAmplitude());

    // With the spectrum shown the resend scans for networks too, and the
    // zoomed amplitude range starts at the band's default top.
    state.hardware.supports5GHz = 0;
    state.hardware.supports6GHz = 1;
    state.spectrumSettings.viewMode = ViewMode::both;
    state.spectrumSettings.amplitudeZoom = 1;
    frame(now + 200);
    EXPECT_EQ(state.spectrumSettings.band, SpectrumBand::Ghz6);
    EXPECT_FLOAT_EQ(state.amplitudeTop, state.bandDefaultTopAmplitude());
    frame(now + 300); // available now: nothing more is sent
    EXPECT_EQ(requests, (std::vector<std::string>{"change", "scan"}));

    // An instrument with no spectrum band at all is told once.
    state.hardware.supports6GHz = 0;
    frame(now + 310);
    frame(now + 320);
    EXPECT_EQ(requests, (std::vector<std::string>{"change", "scan", "scan"}));
    EXPECT_EQ(state.spectrumSettings.band, SpectrumBand::Ghz6);

    // The power view keeps its band.
    state.commonSettings.displayMode = DisplayMode::power;
    state.hardware.supports6GHz = 0;
    state.hardware.supports2p4GHz = 1;
    frame(now + 400);
    EXPECT_EQ(state.spectrumSettings.band, SpectrumBand::Ghz6);
    EXPECT_EQ(requests.size(), 3u);
}

} // namespace
