/*
 * Carries the main scene through entering, its frames and leaving. Entering builds the views and
 * schedules the update; each frame moves the timeline held in AppState first, then brings the
 * toolbar, read-outs, popover and tables into line with it; leaving saves the settings and waits
 * for the instrument before the scene is taken down. AppState is shared with other threads, so
 * settings are saved and access points deleted under StateLocks. The instrument link is reached
 * through functions handed in from outside, and a request without one does nothing.
 */
#include "ui/scene/main/MainScene.h"

#include "2d/Label.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "base/Scheduler.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "records/RecordingClock.h"
#include "records/Time.h"
#include "records/UserDefaultStore.h"
#include "replay/HistoryReplayLoader.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"
#include "state/StateLocks.h"
#include "ui/ImageView.h"
#include "ui/accesspoints/SSIDTableLayer.h"
#include "ui/accesspoints/SSIDUtilizationTableLayer.h"
#include "ui/connection/ConnectionPopoverLayer.h"
#include "ui/dialogs/MenuController.h"
#include "ui/report/SiteEvaluationPreview.h"
#include "ui/scene/capture/CaptureWorkLine.h"
#include "ui/scene/main/SceneGeometry.h"
#include "ui/scene/main/ScreenLog.h"
#include "ui/scene/toolbar/MenuBar.h"
#include "ui/views/common/ViewLabels.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <thread>

MainScene::MainScene() : waitOneSecond_([] { std::this_thread::sleep_for(std::chrono::seconds(1)); })
{
    AppState& state = *AppState::getInstance();
    channelAnalysis_ = std::make_unique<ChannelUtilisation>(state);
    // The loader is given a plain pointer to the analysis, which therefore has to be made first.
    // It is also the earlier member in the class, so it is destroyed after the loader that uses
    // it.
    historyReplayLoader_ = std::make_unique<HistoryReplayLoader>(state, state.liveHistory.get(),
                                                                 state.captureHistory.get(), channelAnalysis_.get());
    historyReplayLoader_->setNotice([](HistoryReplayLoader::Notice notice) {
        const char* key = notice == HistoryReplayLoader::Notice::unusableCalibration
                              ? "CAPTURE_REPLAY_UNUSABLE_CALIBRATION_MSG"
                              : "CAPTURE_REPLAY_UNREADABLE_EVENTS_MSG";
        // The pointer is read once, so that the test and the call see the same log even if the
        // state's pointer changes in between.
        if (ScreenLog* log = AppState::getInstance()->screenLog.load())
            log->log(ScreenLogLevel::warning, "%s", localize(key).c_str());
    });
}

// Gives up the references kept in the members. Leaving the scene doesn't release the popovers,
// watermarks and labels, because entering again reuses them; this is where they go.
MainScene::~MainScene()
{
    removePlotLayers();
    removeToolbar();
    kite::releaseAndClear(scalingPopover_);
    kite::releaseAndClear(connectionPopover_);
    kite::releaseAndClear(siteEvaluationPreview_);
    kite::releaseAndClear(ssidTableLayer_);
    kite::releaseAndClear(utilizationTableLayer_);
    kite::releaseAndClear(demoImage_);
    kite::releaseAndClear(replayImage_);
    for (kite::Label*& label : readoutLabels_)
        kite::releaseAndClear(label);
}

MainScene* MainScene::create()
{
    auto* scene = new (std::nothrow) MainScene;
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

// The menu controller's toolbar counts only when it is a MenuBar and a direct child of this scene.
// A bar under another parent gives null, so placeToolbar and removeToolbar never take it for their
// own.
MenuBar* MainScene::menuBar() const
{
    // Asked several times a frame, so not looked for among the children.
    auto* bar = dynamic_cast<MenuBar*>(MenuController::getInstance()->getToolbar());
    return bar && bar->getParent() == this ? bar : nullptr;
}

void MainScene::placeToolbar()
{
    if (!menuBar())
        MenuBar::placeOn(this);
}

void MainScene::removeToolbar()
{
    if (MenuBar* bar = menuBar())
        bar->removeFromScene();
}

void MainScene::requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints)
{
    if (settingsChangeRequest_)
        settingsChangeRequest_(resendSettings, clearTraces, keepAccessPoints);
}

bool MainScene::init() { return kite::Scene::init(); }

// Can run again on the same scene after an exit. The toolbar and plot layers are then set up anew,
// while the popovers, labels and watermarks are made only where their member is still null.
void MainScene::onEnter()
{
    kite::Scene::onEnter();
    AppState& state = *AppState::getInstance();
    startTime_ = monotonicMillis();
    UserDefaultStore store;
    hardwareSeen_ = state.hasHardwareEverConnected(store);
    MenuController::getInstance()->setScene(this);
    placeToolbar();
    kite::Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false);
    setupLayers();
    // The flag starts out true and the key describes the layers just built. Without these two
    // lines the first update would take the layers for outdated and build them a second time.
    needsRelayout_ = false;
    layoutKey_ = currentLayoutKey();
    const SceneGeometry geometry = SceneGeometry::current();
    if (!scalingPopover_) {
        kite::assignRetained(scalingPopover_, ScalingPopoverLayer::create(state));
        if (scalingPopover_) {
            // It is a child from here on, so zero opacity is what keeps it unseen until it is
            // wanted.
            scalingPopover_->setOpacity(0);
            addChild(scalingPopover_, scalingPopoverZOrder);
        }
    }
    if (!readoutLabels_[0])
        createReadoutLabels(geometry);
    // Not added as a child here, unlike the scaling popover, so the reference held by the member
    // is what keeps it alive.
    if (!connectionPopover_)
        kite::assignRetained(connectionPopover_, ConnectionPopoverLayer::create());
    if (!demoImage_)
        demoImage_ = createWatermark("demo.png", 64);
    if (!replayImage_)
        replayImage_ = createWatermark("replay.png", 0);
    placeWatermarks(geometry);
}

namespace {

struct ReadoutStart {
    const char* text;
    kite::Color4B colour;
};

const kite::Color4B white{255, 255, 255, 255};
const kite::Color4B red{255, 0, 0, 255};
const kite::Color4B orange{255, 127, 0, 255};
const kite::Color4B magenta{255, 0, 255, 255};
const kite::Color4B yellow{255, 255, 0, 255};
const kite::Color4B cyan{0, 255, 255, 255};

// The labels' first texts and colours, in Readout order; the first frame
// writes what they show.
constexpr const char* initialLevelText = "@dBm: -100.00dBm";
constexpr const char* initialLevelDeltaText = "ΔdBm: -100.00dBm";
const std::array<ReadoutStart, readoutCount> readoutStarts{{
    {"A:10.00dBm/div", white},
    {"Hz:10.00GHz/div", white},
    {"@Hz: 2500 MHz", red},
    {"ΔHz: 2500 MHz", red},
    {"@Hz: 2500 MHz", red},
    {"ΔHz: 2500 MHz", red},
    {initialLevelText, orange},
    {initialLevelDeltaText, orange},
    {initialLevelText, magenta},
    {initialLevelDeltaText, magenta},
    {initialLevelText, yellow},
    {initialLevelDeltaText, yellow},
    {"TRIG?", cyan},
}};

} // namespace

// A label that can't be made leaves its entry null, and the later loops over the labels skip it.
void MainScene::createReadoutLabels(const SceneGeometry& geometry)
{
    const float h = geometry.menuBarHeight;
    for (size_t i = 0; i < readoutCount; ++i) {
        kite::Label* label = createViewLabel(readoutStarts[i].text, h / 5);
        if (!label)
            continue;
        kite::assignRetained(readoutLabels_[i], label);
        label->setTextColor(readoutStarts[i].colour);
        // Anchored at the middle of the left edge, so a label's x is where its text begins and the
        // widths can simply be added up.
        label->setAnchorPoint({0, 0.5f});
        addChild(label, readoutZOrder);
    }
    // Side by side in pairs, the first of each above the second; the layout
    // moves them every frame after this first placing.
    float x = geometry.origin.x;
    const auto width = [](const kite::Label* label) { return label ? label->getContentSize().width : 0.0f; };
    // With the thirteen starts above, the pairs begin at 0, 2, 4, 6, 8 and 10; the trigger label
    // is left over and is centred on its own after the loop.
    for (size_t pair = 0; pair + 1 < readoutCount; pair += 2) {
        kite::Label* first = readoutLabels_[pair];
        kite::Label* second = readoutLabels_[pair + 1];
        if (first)
            first->setPosition(x, geometry.origin.y + 0.75f * h);
        if (second)
            second->setPosition(x, geometry.origin.y + 0.25f * h);
        // The wider label of a pair decides where the next column starts. With the origin at 0 and
        // a first pair 90 and 110 wide, the second column starts at 114; later columns add only
        // the width.
        x = (pair == 0 ? geometry.origin.x + 4 : x) + std::max(width(first), width(second));
    }
    if (kite::Label* trigger = readoutLabels_[static_cast<size_t>(Readout::Trigger)])
        trigger->setPosition(x, geometry.origin.y + 0.5f * h);
}

// The image comes back with a reference of its own besides the scene's, which the caller keeps in
// a member and the destructor releases.
kite::ui::ImageView* MainScene::createWatermark(const char* file, uint8_t opacity)
{
    kite::ui::ImageView* image = kite::ui::ImageView::create(file);
    if (!image)
        return nullptr;
    image->retain();
    image->setOpacity(opacity);
    addChild(image, watermarkZOrder);
    return image;
}

void MainScene::placeWatermarks(const SceneGeometry& geometry)
{
    const float h = geometry.menuBarHeight;
    const float room = geometry.visible.height - h;
    for (kite::ui::ImageView* image : {demoImage_, replayImage_}) {
        if (!image)
            continue;
        // The centre moves up by half the bar's height, because the bar takes its room from the
        // bottom: with 640 visible and a bar of 40, y is 340.
        image->setPosition(geometry.origin +
                           kite::Vec2(geometry.visible.width / 2, geometry.visible.height / 2 + h / 2));
        const float height = image->getContentSize().height;
        // Only height is limited. An image 800 high in a room of 600 is scaled to 0.75, and one
        // that fits keeps its own size. The test on room avoids a zero or negative scale in a
        // window no taller than the bar.
        image->setScale(height > room && room > 0.0f ? room / height : 1.0f);
    }
}

void MainScene::updateReadouts()
{
    ReadoutsShown shown{};
    // A label that was never made or is fully transparent counts as not shown, and the computation
    // is told so.
    for (size_t i = 0; i < readoutCount; ++i)
        shown[i] = readoutLabels_[i] && readoutLabels_[i]->getOpacity() != 0;
    const SceneGeometry geometry = SceneGeometry::current();
    const ReadoutPlot plot{geometry.visible.width - 2, geometry.visible.height - geometry.menuBarHeight - 2};
    const ReadoutChanges changes = computeReadouts(*AppState::getInstance(), shown, plot);
    for (size_t i = 0; i < readoutCount; ++i) {
        kite::Label* label = readoutLabels_[i];
        if (!label)
            continue;
        // An empty colour or text means no change, so the label keeps what it has.
        if (changes.labels[i].colour)
            label->setTextColor(*changes.labels[i].colour);
        if (changes.labels[i].text)
            label->setString(*changes.labels[i].text);
    }
}

void MainScene::restartConnection()
{
    if (connectionRestart_)
        connectionRestart_();
}

void MainScene::setLinkPaused(bool paused)
{
    if (linkPauseControl_)
        linkPauseControl_(paused);
}

void MainScene::requestBatteryVoltage()
{
    if (batteryVoltageRequest_)
        batteryVoltageRequest_();
}

void MainScene::onExit()
{
    // A capture being saved is cancelled (nothing is left under its name)
    // and an open stops: neither may outlive the files it uses.
    capture_work::abandon();
    AppState& state = *AppState::getInstance();
    {
        // The braces release every lock before the wait below. Held through it, they would block
        // for many seconds the threads that must let go of the instrument.
        StateLocks locks(state, StateLocks::all);
        state.saveWorkingSettings(AppState::SettingsFlush::always);
    }
    // A paused link closes the instrument, which then reports itself gone;
    // the wait is bounded for one that never does.
    if (state.deviceConnected)
        setLinkPaused(true);
    state.inBackground = true;
    // The flag is read again before each step, so the wait ends with the first step that finds the
    // instrument gone and is skipped when none was connected. It holds up the main thread, so no
    // frame runs meanwhile.
    for (int i = 0; i < disconnectWaitSeconds && state.deviceConnected; ++i)
        waitOneSecond_();
    // The instrument stops with the threads that talk to it, while the
    // engine they reach is still whole.
    if (stopInstrument_)
        stopInstrument_();
    kite::Scene::onExit();
    MenuController::getInstance()->setScene(nullptr);
    removeToolbar();
    kite::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void MainScene::update(float dt) { updateAt(dt, recordingTimeMillis(), monotonicMillis()); }

// The order matters: the timeline moves first, so the read-outs and the expiry work from this
// frame's play position, and the expiry comes before refreshTables, which serves the reload flags
// it raises in the same frame.
void MainScene::updateAt(float dt, int64_t nowMs, int64_t monotonicMs)
{
    advanceTimeline(dt, nowMs);
    updateLiveIndicator();
    lastFrameDelta_ = dt;
    kite::Scene::update(dt);
    updateToolbarStatus();
    applyInternalHardwareDemo();
    updateWatermarks();
    checkBand();
    checkInstrumentPresence(monotonicMs);
    relayoutIfNeeded();
    applyGraticule();
    updateGridDivisions();
    updateReadouts();
    // A fly percentage of 25 gives the labels an alpha of 0.75, and 100 hides them.
    if (const MenuBar* bar = menuBar())
        layoutReadouts(1.0f - bar->getFlyPercent() / 100.0f);
    updateConnectionPopover();
    expireAccessPoints(dt);
    refreshTables();
    updateBatteryAlerts();
    AppState& state = *AppState::getInstance();
    // In the power display a pending scan request is dropped every frame, so it can't linger until
    // the mode changes.
    if (state.commonSettings.displayMode == DisplayMode::power)
        state.ssidScanPending = false;
    clearSelectedNetworkIfAsked();
    confirmSiteEvaluation();
}

void MainScene::advanceLiveWindow(int64_t nowMs)
{
    AppState& state = *AppState::getInstance();
    // The recording clock never steps back, so the window never restarts:
    // a wall clock set back or forward leaves every event of the last day
    // of recording inside it. A clock set forward is a gap in the stamps,
    // which the window spans, so that its start is measured in recording,
    // not in stamps: the trim's floor, which knows the clock's offsets
    // through the last day, shown or not.
    state.windowEnd = std::max(nowMs, state.windowEnd.load());
    // Nothing seen yet (or no trim): a day before the clock.
    constexpr int64_t noFloor = std::numeric_limits<int64_t>::min();
    // A missing floor is given the same value as one that has seen no stamp, so both take the
    // branch that counts back from the clock.
    const int64_t floor = liveWindowFloor_ ? liveWindowFloor_->lowestRecentStamp() : noFloor;
    // The larger value wins, so the start only moves forward here. With no floor and a clock at
    // 100,000,000 it becomes 13,600,000; a floor of 13,000,000 on the next frame leaves it there.
    state.windowStart = std::max(state.windowStart.load(), floor == noFloor ? nowMs - historySpanMs : floor);
}

void MainScene::advanceTimeline(float dt, int64_t nowMs)
{
    AppState& state = *AppState::getInstance();
    int64_t delta;
    if (state.captureReplayMode) {
        // A capture's window is fixed; its play position runs at frame time.
        delta = static_cast<int64_t>(static_cast<uint64_t>(dt * 1000.0f));
    } else {
        // The old end has to be read before the window moves. The difference is how far recording
        // time has advanced, and it is zero while the clock stands still.
        const int64_t lastEnd = state.windowEnd;
        advanceLiveWindow(nowMs);
        delta = state.windowEnd - lastEnd;
    }
    // Both ends are copied once, so that everything below is fitted to the same window even if
    // another thread changes it meanwhile.
    const int64_t start = state.windowStart;
    const int64_t end = state.windowEnd;

    // One bound after the other, so that a window ending before its start
    // (the link restarting the timeline meanwhile) still gives a defined
    // time: its start.
    const auto intoWindow = [start, end](int64_t t) { return std::max(std::min(t, end), start); };
    // An end that follows the window is pinned to it; a fixed one is only pushed inside. In a
    // window from 1000 to 5000, a fixed selection of 200 to 3000 becomes 1000 to 3000. Once the
    // window starts at 3500, both ends are 3500 and the selection is empty.
    const int64_t selectionStart = state.followWindowStart ? start : intoWindow(state.selectionStart);
    const int64_t selectionEnd = state.followWindowEnd ? end : intoWindow(state.selectionEnd);
    state.selectionStart = selectionStart;
    // Keeps the selection from ending before it starts: 4000 to 2000 becomes 4000 to 4000.
    state.selectionEnd = std::max(selectionEnd, selectionStart);

    int64_t play = state.playPosition;
    // A position that doesn't follow the end keeps its distance from it in live mode: as the end
    // goes from 5000 to 5016, play goes from 3000 to 3016. A paused position stays put, but is
    // still fitted below, so the window's start pushes it along once it catches up.
    if (state.replayPaused == 0)
        play = state.followPlayPosition ? end : play + delta;
    state.playPosition = intoWindow(play);
}

void MainScene::expireAccessPoints(float dt)
{
    AppState& state = *AppState::getInstance();
    accessPointExpiryTimer_ += dt;
    const bool tableShown = ssidTableLayer_ || utilizationTableLayer_;
    // The timer keeps counting while no table is shown or the utilisation is being edited, so
    // after a long pause the first frame that gets past this test expires entries at once.
    if (!tableShown || state.utilizationEditMode || accessPointExpiryTimer_ < accessPointExpiryIntervalSeconds)
        return;
    accessPointExpiryTimer_ = 0.0f;
    {
        StateLocks locks(state, StateLocks::accessPoint);
        const int64_t play = state.playPosition;
        // Earlier positions would give a limit of zero or less. At 200,000 the limit is 20,000: an
        // access point last seen at 19,999 goes, one seen at 20,000 stays.
        if (play > accessPointLifetimeMs) {
            const int64_t oldest = play - accessPointLifetimeMs;
            std::erase_if(state.accessPoints, [oldest](AccessPoint* ap) {
                if (ap->lastSeenMs >= oldest)
                    return false;
                // The list owns its entries through plain pointers, so erasing one frees nothing
                // by itself. The lock covers both the deletion and the erasure, so no other holder
                // of it meets a dead pointer.
                delete ap;
                return true;
            });
        }
    }
    // Raised even when nothing expired, so a shown table is also reloaded and sorted again at this
    // interval.
    state.ssidTableNeedsReload = true;
    state.utilizationTableNeedsReload = true;
}

void MainScene::refreshTables()
{
    AppState& state = *AppState::getInstance();
    // Either flag refreshes both tables, and both flags are cleared afterwards, even if no table
    // was there to reload.
    if (!state.ssidTableNeedsReload && !state.utilizationTableNeedsReload)
        return;
    refreshSSIDTable(true);
    refreshUtilizationTable(true);
    state.ssidTableNeedsReload = false;
    state.utilizationTableNeedsReload = false;
}

// This and the two methods below pass straight to the loader, which the constructor makes and
// nothing here replaces, so they don't test for null.
void MainScene::requestHistoryReload() { historyReplayLoader_->requestFullReload(); }

bool MainScene::isHistoryReloadPending() const { return historyReplayLoader_->isFullReloadPending(); }

void MainScene::updateHistoryReplay() { historyReplayLoader_->update(); }
