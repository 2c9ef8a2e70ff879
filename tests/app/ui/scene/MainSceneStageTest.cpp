/*
 * Runs the main scene as a child of a running stage and checks what entering, updating, resizing
 * and leaving do to its read-outs, popovers, alerts, watermarks and report preview. The fixture
 * replaces the scene's outward calls with recorders before adding it to the stage, so the tests
 * can compare requests and opened addresses as plain values. Time is driven by hand: runActions
 * advances fades and sequences, while update and updateAt run the scene's own checks with given
 * clock values. Much of the input sits in a state object shared between tests, so values changed
 * there are put back at the end.
 */
#include "../../../support/MenusOnScene.h"
#include "SceneStage.h"

#include "../../AppDelegateTestSupport.h"

#include "2d/ActionManager.h"
#include "2d/Label.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "records/Time.h"
#include "records/UserDefaultStore.h"
#include "services/Localization.h"
#include "ui/ImageView.h"
#include "ui/connection/ConnectionPopoverLayer.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuController.h"
#include "ui/report/SiteEvaluationPreview.h"
#include "ui/scene/toolbar/MenuBar.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace kite::test {
namespace {

// The main scene entered on the running stage, its settings saved into a
// scratch home when it leaves; the requests it makes are recorded.
class MainSceneStageTest : public SceneStage {
protected:
    // The recorders and the report folder are in place before addChild, because that call enters
    // the scene on the running stage. The folder ends in a slash because file names are appended
    // to it directly.
    MainSceneStageTest()
    {
        scene->setSettingsChangeRequest([this](bool r, bool c, bool k) { requests.push_back({"change", r, c, k}); });
        scene->setSettingsChangeWithScanRequest([this](bool r, bool c, bool k) {
            requests.push_back({"scan", r, c, k});
        });
        scene->setUrlOpener([this](const std::string& url) { urls.push_back(url); });
        scene->setReportFolder(home.folder.path() + "/");
        stage.scene->addChild(scene);
    }
    // The scene leaves while the members still exist: its exit saves settings into the scratch
    // home and may call the recorders. Alerts are children of the stage and not of the main scene,
    // so they survive its removal and have to be taken off one by one.
    ~MainSceneStageTest() override
    {
        stage.scene->removeChild(scene, true);
        for (AlertViewLayer* alert : childrenOf<AlertViewLayer>(*stage.scene))
            alert->removeFromParentAndCleanup(true);
        state.batteryAlertLevel = 0;
    }

    // Runs the actions for a while, in small steps.
    void runActions(float seconds)
    {
        // Only the action manager moves on; the scene's own update is not called, so nothing that
        // depends on it happens in between. A fade of 0.25 seconds takes about five steps.
        for (float t = 0; t < seconds; t += 0.05f)
            stage.director->getActionManager()->update(0.05f);
    }

    // The flags stand in the order of the callbacks' arguments. The kind tells which of the two
    // callbacks was used, and the defaulted comparison lets whole lists be checked at once.
    struct Request {
        std::string kind;
        bool resend, clear, keep;
        bool operator==(const Request&) const = default;
    };
    // Built before the constructor's body, which needs its path, and destroyed after the
    // destructor's body, in which the scene saves its settings.
    ScratchHome home;
    std::vector<Request> requests;
    std::vector<std::string> urls;
};

TEST_F(MainSceneStageTest, EnteringBuildsTheReadoutsPopoversWatermarksAndToolbar)
{
    ASSERT_EQ(childrenOf<MenuBar>(*scene).size(), 1u);
    EXPECT_EQ(kite::test::shownToolbar(), childrenOf<MenuBar>(*scene)[0]);

    ScalingPopoverLayer* popover = scene->scalingPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->getParent(), scene);
    EXPECT_EQ(popover->getLocalZOrder(), MainScene::scalingPopoverZOrder);
    // The scaling popover is on the scene from the start but fully transparent.
    EXPECT_EQ(popover->getOpacity(), 0);

    // The connection popover waits off the scene.
    ASSERT_NE(scene->connectionPopover(), nullptr);
    EXPECT_EQ(scene->connectionPopover()->getParent(), nullptr);

    const std::vector<ui::ImageView*> watermarks = childrenOf<ui::ImageView>(*scene);
    ASSERT_EQ(watermarks.size(), 2u);
    // The first watermark is the demo one, the second the replay one. The opacity is 64 on
    // entering; once updateAt has run, the value to expect is 65.
    EXPECT_EQ(watermarks[0]->getOpacity(), 64);
    EXPECT_EQ(watermarks[1]->getOpacity(), 0);
    for (ui::ImageView* w : watermarks) {
        EXPECT_EQ(w->getLocalZOrder(), MainScene::watermarkZOrder);
        // The middle of the 960x600 window, raised by half of the 75-point toolbar: 960 / 2 = 480
        // and 600 / 2 + 75 / 2 = 337.5.
        EXPECT_EQ(w->getPosition(), Vec2(480, 337.5f));
    }

    // Thirteen labels at a fifth of the 75-point strip, in pairs.
    Label* amplitude = scene->readoutLabel(Readout::AmplitudeScale);
    Label* time = scene->readoutLabel(Readout::TimeScale);
    Label* cursor = scene->readoutLabel(Readout::CursorX);
    Label* trigger = scene->readoutLabel(Readout::Trigger);
    ASSERT_TRUE(amplitude && time && cursor && trigger);
    EXPECT_EQ(amplitude->getString(), "A:10.00dBm/div");
    EXPECT_EQ(scene->readoutLabel(Readout::LevelDelta2)->getString(), "ΔdBm: -100.00dBm");
    EXPECT_EQ(scene->readoutLabel(Readout::Level2)->getTextColor(), Color4B(255, 0, 255, 255));
    EXPECT_EQ(cursor->getTextColor(), Color4B(255, 0, 0, 255));
    EXPECT_EQ(trigger->getString(), "TRIG?");
    EXPECT_EQ(trigger->getTextColor(), Color4B(0, 255, 255, 255));
    EXPECT_EQ(amplitude->getLocalZOrder(), MainScene::readoutZOrder);
    // Anchored at the left edge and half height, so x is where the text begins and y is its middle
    // line. In the 75-point strip a pair stands at three quarters and one quarter, 56.25 and
    // 18.75; the single trigger label stands at half, 37.5.
    EXPECT_EQ(amplitude->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_EQ(amplitude->getPosition(), Vec2(0, 56.25f));
    EXPECT_EQ(time->getPosition(), Vec2(0, 18.75f));
    // The next column starts 4 points after the wider label of the pair, so neither text can run
    // into it.
    const float scaleWidth = std::max(amplitude->getContentSize().width, time->getContentSize().width);
    EXPECT_GT(scaleWidth, 0);
    EXPECT_FLOAT_EQ(cursor->getPosition().x, 4 + scaleWidth);
    EXPECT_FLOAT_EQ(trigger->getPosition().y, 37.5f);
    EXPECT_GT(trigger->getPosition().x, cursor->getPosition().x);
}

TEST_F(MainSceneStageTest, ReadoutsGoToTheShownLabels)
{
    state.commonSettings.displayMode = DisplayMode::power;
    state.hardware.powerRange = {-80.0f, 0.0f};
    state.hardware.powerTimeScales = {0.01f};
    scene->readoutLabel(Readout::TimeScale)->setOpacity(0); // hidden: kept
    scene->updateReadouts();
    EXPECT_EQ(scene->readoutLabel(Readout::AmplitudeScale)->getString(), "A:10.00dBm/div");
    // The label still holds its frequency text, although the power display has a time scale of
    // 0.01 to show: updateReadouts skips a label whose opacity is 0.
    EXPECT_EQ(scene->readoutLabel(Readout::TimeScale)->getString(), "Hz:10.00GHz/div");
    EXPECT_EQ(scene->readoutLabel(Readout::Trigger)->getString(), localize("MAIN_SCENE_LABEL_UNCERTAIN_TRIGGER"));
    EXPECT_EQ(scene->readoutLabel(Readout::Level1)->getTextColor(), Color4B(0, 255, 0, 255));
}

// The read-out strip is placed again only when what it is placed from
// changes: the cursors shown are such a change, and the toolbar flying out.
TEST_F(MainSceneStageTest, ReadoutsFollowTheCursorsAndTheToolbar)
{
    // Takes the opacities in the order of the enumeration and passes over read-outs that have no
    // label, so two lists can be compared entry by entry.
    const auto opacities = [this] {
        std::vector<int> shown;
        for (size_t i = 0; i < readoutCount; ++i)
            if (const Label* label = scene->readoutLabel(static_cast<Readout>(i)))
                shown.push_back(label->getOpacity());
        return shown;
    };
    const auto count = [](const std::vector<int>& opacities, int opacity) {
        return std::count(opacities.begin(), opacities.end(), opacity);
    };
    MenuBar* bar = kite::test::shownToolbar();
    ASSERT_NE(bar, nullptr);
    // Starts with the toolbar flown in and the cursors off, so that each later change in opacity
    // has a single cause.
    bar->flyIn(false);
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.cursors.cursorsOn = 0;
    scene->update(0.016f);
    const std::vector<int> without = opacities();
    ASSERT_FALSE(without.empty());
    scene->update(0.016f);
    EXPECT_EQ(opacities(), without) << "nothing changed: nothing moves";

    state.cursors.cursorsOn = 1;
    scene->update(0.016f);
    // The test asks for more opaque labels than before rather than for a fixed number, so it does
    // not depend on how many read-outs the cursors have.
    EXPECT_GT(count(opacities(), 255), count(without, 255)) << "the cursors' read-outs show";

    bar->flyOut(false);
    scene->update(0.016f);
    EXPECT_EQ(count(opacities(), 255), 0) << "the strip fades with the toolbar";
    state.cursors.cursorsOn = 0;
}

TEST_F(MainSceneStageTest, ConnectionPopoverFadesInAndOut)
{
    ConnectionPopoverLayer* popover = scene->connectionPopover();
    scene->showConnectionPopover(false);
    EXPECT_TRUE(scene->isConnectionPopoverShown());
    // Even without animation the popover counts as animating until the next action step, so its
    // opacity can be checked only after runActions.
    EXPECT_TRUE(scene->isConnectionPopoverAnimating());
    EXPECT_EQ(popover->getParent(), scene);
    EXPECT_EQ(popover->getLocalZOrder(), MainScene::connectionPopoverZOrder);
    runActions(0.05f);
    EXPECT_EQ(popover->getOpacity(), 255);
    EXPECT_FALSE(scene->isConnectionPopoverAnimating());
    scene->showConnectionPopover(true); // shown already: nothing
    // A second show must not start a new fade on a popover that is already opaque.
    EXPECT_FALSE(scene->isConnectionPopoverAnimating());

    scene->hideConnectionPopover(true);
    EXPECT_FALSE(scene->isConnectionPopoverShown());
    // Halfway through the half-second fade the popover is partly transparent and still on the
    // scene, although isConnectionPopoverShown has been false since the call to hide it.
    runActions(0.25f);
    EXPECT_GT(popover->getOpacity(), 0);
    EXPECT_LT(popover->getOpacity(), 255);
    EXPECT_TRUE(scene->isConnectionPopoverAnimating());
    runActions(0.4f);
    // After 0.65 seconds in all the fade is over and the popover is off the scene. The same object
    // is used again below, so the scene has to keep it alive meanwhile.
    EXPECT_EQ(popover->getParent(), nullptr);
    EXPECT_FALSE(scene->isConnectionPopoverAnimating());

    // Shown again, it fades in from transparent over half a second.
    scene->showConnectionPopover(true);
    EXPECT_EQ(popover->getOpacity(), 0);
    runActions(0.25f);
    EXPECT_GT(popover->getOpacity(), 0);
    EXPECT_LT(popover->getOpacity(), 255);
    runActions(0.4f);
    EXPECT_EQ(popover->getOpacity(), 255);
}

TEST_F(MainSceneStageTest, EachAlertShowsOnceAndItsButtonsAct)
{
    AlertViewLayer* buy = scene->raiseAlert(MainScene::AlertKind::BuyHardware);
    ASSERT_NE(buy, nullptr);
    // Alerts go on the stage's scene and not on the main scene, so they are looked for there.
    EXPECT_EQ(buy->getParent(), stage.scene);
    // Raising a kind that is already shown returns the alert on screen instead of stacking
    // another.
    EXPECT_EQ(scene->raiseAlert(MainScene::AlertKind::BuyHardware), buy);
    EXPECT_EQ(childrenOf<AlertViewLayer>(*stage.scene).size(), 1u);
    // Button 1 is the one that opens the web page. Dismissing also makes the scene forget the
    // alert, so the same kind can be raised again.
    buy->dismiss(1);
    EXPECT_EQ(urls, std::vector<std::string>{MainScene::buyHardwareUrl});
    EXPECT_EQ(scene->shownAlert(MainScene::AlertKind::BuyHardware), nullptr);

    // Dismissed by the program: no web page.
    scene->raiseAlert(MainScene::AlertKind::BuyHardware);
    scene->dismissAlert(MainScene::AlertKind::BuyHardware);
    EXPECT_EQ(urls.size(), 1u);
    EXPECT_EQ(scene->shownAlert(MainScene::AlertKind::BuyHardware), nullptr);

    // Low battery, OK with scanning on: scanning off, list emptied, resent.
    state.accessPoints.push_back(new AccessPoint());
    // Cleared first, so that the true checked below must come from the button.
    state.ssidTableNeedsReload = false;
    AlertViewLayer* low = scene->raiseAlert(MainScene::AlertKind::BatteryLow);
    EXPECT_EQ(scene->raiseAlert(MainScene::AlertKind::BatteryNone), low); // one battery alert at a time
    low->dismiss(0);
    // On and off are two separate fields, and the button has to change both.
    EXPECT_EQ(state.spectrumSettings.ssidScanOn, 0);
    EXPECT_EQ(state.spectrumSettings.ssidScanOff, 1);
    EXPECT_TRUE(state.accessPoints.empty());
    EXPECT_TRUE(state.ssidTableNeedsReload);
    EXPECT_EQ(requests, (std::vector<Request>{{"change", true, false, false}}));
    // OK again with scanning already off sends nothing.
    scene->raiseAlert(MainScene::AlertKind::BatteryNone)->dismiss(0);
    // The battery alerts share this button's action, but it sends a request only when scanning was
    // on.
    EXPECT_EQ(requests.size(), 1u);

    // Battery detected: NO leaves scanning off; YES turns it on and scans.
    state.batteryAlertLevel = 1;
    // Button 1 is NO and leaves the alert level at 1; only YES, button 0, sets it back to 0.
    scene->raiseAlert(MainScene::AlertKind::BatteryDetected)->dismiss(1);
    EXPECT_EQ(state.spectrumSettings.ssidScanOn, 0);
    EXPECT_EQ(state.batteryAlertLevel, 1);
    scene->raiseAlert(MainScene::AlertKind::BatteryDetected)->dismiss(0);
    EXPECT_EQ(state.spectrumSettings.ssidScanOn, 1);
    EXPECT_EQ(state.batteryAlertLevel, 0);
    EXPECT_EQ(requests.back(), (Request{"scan", true, false, false}));
    // In the waterfall-only view there is nothing to scan for.
    state.spectrumSettings.viewMode = ViewMode::waterfall;
    // Scanning is switched off again so that YES has something to turn on. In this view the
    // request is of the plain kind, not the one with a scan.
    state.spectrumSettings.ssidScanOn = 0;
    scene->raiseAlert(MainScene::AlertKind::BatteryDetected)->dismiss(0);
    EXPECT_EQ(requests.back(), (Request{"change", true, false, false}));

    // An alert the scene did not raise is ignored.
    AlertViewLayer* stranger = AlertViewLayer::create("", "x", "", {"OK"});
    scene->alertViewButtonClicked(stranger, 0);
    // The three requests are the change from the low battery, the scan from the first YES and the
    // change from the second. The unknown alert adds none.
    EXPECT_EQ(requests.size(), 3u);
}

TEST_F(MainSceneStageTest, ConfirmedSiteEvaluationRunsTheSequenceIntoAPreview)
{
    // Cancelled: nothing; a later request asks again.
    scene->raiseAlert(MainScene::AlertKind::SiteEvaluationConfirm)->dismiss(-1);
    // Three seconds is longer than the 2.5 seconds in which a confirmed evaluation brings up its
    // preview below, so a sequence started by mistake would show here.
    runActions(3);
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);

    state.accountName = "Clinic";
    auto* ap = new AccessPoint();
    ap->bssid = {2, 0, 0, 0, 0, 1};
    // The name is a byte array with a separate length, so the six bytes need no terminator.
    ap->ssidLength = 6;
    std::copy_n("Office", 6, ap->ssid.begin());
    state.accessPoints.push_back(ap);
    state.siteEvaluationTarget.selector = 0;
    state.siteEvaluationTarget.bssid = ap->bssid;
    scene->raiseAlert(MainScene::AlertKind::SiteEvaluationConfirm)->dismiss(0);
    // The sequence works in stages: by 1.5 seconds the report data is gathered, but the preview
    // appears only later, within the next second.
    runActions(1.5f);
    EXPECT_EQ(scene->siteEvaluationData().ssid, "Office");
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    runActions(1);
    SiteEvaluationPreview* preview = scene->siteEvaluationPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getLocalZOrder(), MainScene::previewZOrder);
    const SiteEvaluationData& report = preview->reportData();
    const std::string folder = scene->reportFolder();
    // rfind with position 0 can match only at the start, so this is a test for the prefix. The
    // rest of the file name is left open.
    EXPECT_EQ(report.reportPath.rfind(folder + "Clinic_Office_2p4GHz_", 0), 0u) << report.reportPath;
    // The display name is one space followed by the path without its folder. Cutting at
    // folder.size() gives the bare name because the folder ends in a slash.
    EXPECT_EQ(report.displayFileName, " " + report.reportPath.substr(folder.size()));
    EXPECT_EQ(report.accountName, "Clinic");
    EXPECT_FALSE(report.created.empty());
    // Put back because the state outlives this test.
    state.siteEvaluationTarget = SiteEvaluationTarget{};
    state.accountName.clear();
}

TEST_F(MainSceneStageTest, APreviewClosesOnlyItselfAndTakesTheScreenshotWithIt)
{
    const std::string screenshot = scene->reportFolder() + "__TMP.png";
    // Only the file's existence matters here, so any content will do.
    std::ofstream(screenshot) << "png";
    scene->showSiteEvaluationPreview();
    SiteEvaluationPreview* first = scene->siteEvaluationPreview();
    ASSERT_NE(first, nullptr);
    // Replacing the preview takes it off the scene, which could free it. The extra reference keeps
    // the pointer valid for the comparison and for the late close below.
    first->retain();
    scene->showSiteEvaluationPreview(); // replaces the first
    SiteEvaluationPreview* second = scene->siteEvaluationPreview();
    EXPECT_NE(second, first);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(childrenOf<SiteEvaluationPreview>(*scene).size(), 1u);

    // A close that comes from a replaced preview must leave the current one alone, and also the
    // screenshot, which that one still uses.
    scene->closeSiteEvaluationPreview(first); // not the current one
    EXPECT_EQ(scene->siteEvaluationPreview(), second);
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(screenshot));
    scene->closeSiteEvaluationPreview(second);
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(screenshot));
    first->release();
}

TEST_F(MainSceneStageTest, LeavingPausesTheLinkAndWaitsAtMostFifteenSecondsForTheInstrument)
{
    int pauses = 0;
    int waits = 0;
    // Counts only the calls that pause, so a call with false does not change the number.
    scene->setLinkPauseControl([&pauses](bool paused) { pauses += paused ? 1 : 0; });
    // The instrument lets go during the third second.
    scene->setDisconnectWait([&] {
        // The callback takes the place of the one-second wait, so the test needs no real time. The
        // scene looks at deviceConnected after each call: cleared in the third, it ends the wait
        // at 3.
        if (++waits == 3)
            state.deviceConnected = false;
    });
    state.deviceConnected = true;
    stage.scene->removeChild(scene, true);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(waits, 3);
    EXPECT_TRUE(state.inBackground);

    // One that never lets go holds the exit up fifteen seconds.
    stage.scene->addChild(scene);
    // The same scene enters and leaves again, so the count starts afresh, while pauses runs on and
    // reaches 2.
    waits = 0;
    scene->setDisconnectWait([&waits] { ++waits; });
    // Set after the scene has entered and before it leaves, since leaving waits only when an
    // instrument is connected.
    state.deviceConnected = true;
    stage.scene->removeChild(scene, true);
    EXPECT_EQ(waits, MainScene::disconnectWaitSeconds);
    EXPECT_EQ(pauses, 2);

    // Without an instrument only the flag is set.
    stage.scene->addChild(scene);
    state.deviceConnected = false;
    // The earlier exits left this true; without the reset the last check would prove nothing.
    state.inBackground = false;
    waits = 0;
    stage.scene->removeChild(scene, true);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(pauses, 2);
    EXPECT_TRUE(state.inBackground);
}

TEST_F(MainSceneStageTest, TheBuyHardwareOfferCountsFromEnteringAndNeverComesForAKnownInstrument)
{
    // Entered by the fixture with a store that never saw an instrument.
    // The five minutes run on the monotonic clock: a wall clock set back
    // an hour holds nothing up.
    stage.scene->removeChild(scene, true);
    // Read before the scene enters, so the scene's own start is at this moment or later. At
    // entered + 299'999 it has therefore waited less than 300'000 ms, however slowly the test
    // runs.
    const int64_t entered = monotonicMillis();
    stage.scene->addChild(scene);
    const int64_t wall = currentTimeMillis() - 3'600'000;
    scene->updateAt(0.016f, wall, entered + 299'999);
    EXPECT_EQ(scene->shownAlert(MainScene::AlertKind::BuyHardware), nullptr);
    // Here the clock is read after entering, so at least 300'000 ms have passed for the scene and
    // the offer is due.
    scene->updateAt(0.016f, wall, monotonicMillis() + 300'000);
    ASSERT_NE(scene->shownAlert(MainScene::AlertKind::BuyHardware), nullptr);
    scene->dismissAlert(MainScene::AlertKind::BuyHardware);

    // An instrument connected on an earlier run: no offer at all.
    UserDefaultStore store;
    state.recordHardwareFirstConnect(store);
    // The scene enters again after the first connection has been recorded. Fifteen minutes, three
    // times the waiting time, then still bring no offer.
    stage.scene->removeChild(scene, true);
    stage.scene->addChild(scene);
    scene->updateAt(0.016f, currentTimeMillis(), monotonicMillis() + 900'000);
    EXPECT_EQ(scene->shownAlert(MainScene::AlertKind::BuyHardware), nullptr);
}

TEST_F(MainSceneStageTest, TheWatermarksArePlacedFromTheSizeInForceAfterEveryResize)
{
    GLView* view = stage.director->getOpenGLView();
    const Size before = view->getDesignResolutionSize();
    const ResolutionPolicy policy = view->getResolutionPolicy();
    const std::vector<ui::ImageView*> watermarks = childrenOf<ui::ImageView>(*scene);
    ASSERT_EQ(watermarks.size(), 2u);
    // The scene takes up a new window size when it is visited, so each change of size needs a
    // visit before the positions are checked.
    const auto visit = [this] { scene->visit(stage.director->getRenderer(), Mat4::IDENTITY, 0); };
    // Centred on the area above the 75-point toolbar, and no taller than it.
    const auto expectPlaced = [&](const char* when) {
        const Vec2 origin = stage.director->getVisibleOrigin();
        const Size visible = stage.director->getVisibleSize();
        const float bar = MenuController::getInstance()->getMenuBarHeight();
        for (ui::ImageView* w : watermarks) {
            // In a window 160 high with a 75-point bar the middle is at 80 + 37.5 = 117.5, and 160
            // - 75 = 85 points are left for the image. The half point allows for rounding.
            EXPECT_EQ(w->getPosition(), origin + Vec2(visible.width / 2, visible.height / 2 + bar / 2)) << when;
            EXPECT_LE(w->getBoundingBox().size.height, visible.height - bar + 0.5f) << when;
        }
    };
    const Vec2 first = watermarks[0]->getPosition();
    const float scale = watermarks[0]->getScale();
    expectPlaced("at entry");
    view->setDesignResolutionSize(700.0f, 160.0f, policy);
    visit();
    expectPlaced("in a low window");
    view->setDesignResolutionSize(before.width, before.height, policy);
    visit();
    expectPlaced("restored");
    // Compared exactly: position and scale have to be worked out from the current size, not from
    // the previous values, or the trip through the low window would leave a trace.
    EXPECT_EQ(watermarks[0]->getPosition(), first);
    EXPECT_EQ(watermarks[0]->getScale(), scale);
}

TEST_F(MainSceneStageTest, WatermarksSayDemoWithoutAnInstrumentAndReplayWithACapture)
{
    const std::vector<ui::ImageView*> watermarks = childrenOf<ui::ImageView>(*scene);
    ASSERT_EQ(watermarks.size(), 2u);
    ui::ImageView* demo = watermarks[0];
    ui::ImageView* replay = watermarks[1];
    struct Case {
        bool connected, internalHardware, capture;
        uint8_t demoOpacity, replayOpacity;
    };
    // A capture decides first: with one the replay mark shows whether or not an instrument is
    // connected. Without one the demo mark shows only if there is neither an instrument nor
    // internal hardware.
    const Case cases[] = {
        {false, false, false, 65, 0},
        {true, false, false, 0, 0},
        // The internal hardware stands in for an instrument.
        {false, true, false, 0, 0},
        {false, false, true, 0, 65},
        {true, false, true, 0, 65},
    };
    int64_t at = currentTimeMillis();
    for (const Case& c : cases) {
        state.deviceConnected = c.connected;
        state.demoSettings.demoActive = c.internalHardware ? 1 : 0;
        state.captureReplayMode = c.capture;
        // The clock moves on 16 ms per case, in step with the 0.016 seconds passed as the frame
        // time. One update must be enough to switch the marks, since each case gets just one.
        scene->updateAt(0.016f, at += 16);
        EXPECT_EQ(demo->getOpacity(), c.demoOpacity) << c.connected << c.internalHardware << c.capture;
        EXPECT_EQ(replay->getOpacity(), c.replayOpacity) << c.connected << c.internalHardware << c.capture;
        // A hidden watermark is left out of the frame.
        EXPECT_EQ(demo->isVisible(), c.demoOpacity != 0) << c.connected << c.internalHardware << c.capture;
        EXPECT_EQ(replay->isVisible(), c.replayOpacity != 0) << c.connected << c.internalHardware << c.capture;
    }
    state.deviceConnected = false;
    state.captureReplayMode = false;
    state.demoSettings = DemoSettings{};
}

} // namespace
} // namespace kite::test
