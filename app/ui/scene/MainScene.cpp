/*
 * Runs the main scene's work for each frame. The timeline moves first, because pruning and access
 * point expiry measure from the window start and play position it sets. Expiry in turn flags the
 * tables that are refreshed later in the same frame. Most of the state lives in the AppState
 * singleton, and the access point list is changed under its lock. Scheduled updates begin in
 * onEnter and end in onExit, which also saves the configuration and stops the instrument.
 */
#include "ui/scene/MainScene.h"

#include "base/Director.h"
#include "base/Scheduler.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"
#include "state/StateLocks.h"
#include "ui/scene/MenuBar.h"
#include "ui/views/CursorsLayer.h"
#include "ui/views/ScalingPopoverLayer.h"

#include <algorithm>
#include <new>

MainScene::MainScene()
{
    AppState& state = *AppState::getInstance();
    // Created before the replay loader, which is given a plain pointer to it.
    _channelAnalysis = std::make_unique<ChannelUtilisation>(state);
    _historyReplayLoader = std::make_unique<HistoryReplayLoader>(state, state.liveHistory.get(),
                                                                 state.captureHistory.get(), _channelAnalysis.get());
}

// Defined here, where the types held by unique_ptr are complete and can be deleted.
MainScene::~MainScene() = default;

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

namespace {

// Looks at direct children only, in their order, and gives null when none is of type T.
template <typename T>
T* firstChildOf(const kite::Node& node)
{
    for (kite::Node* child : node.getChildren())
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    return nullptr;
}

} // namespace

MenuBar* MainScene::menuBar() const { return firstChildOf<MenuBar>(*this); }

ScalingPopoverLayer* MainScene::scalingPopover() { return firstChildOf<ScalingPopoverLayer>(*this); }

CursorsLayer* MainScene::cursorsLayer() { return firstChildOf<CursorsLayer>(*this); }

void MainScene::requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints)
{
    // Does nothing until a handler has been set.
    if (_settingsChangeRequest)
        _settingsChangeRequest(resendSettings, clearTraces, keepAccessPoints);
}

bool MainScene::init()
{
    return kite::Scene::init();
}

void MainScene::onEnter()
{
    kite::Scene::onEnter();
    kite::Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false);
}

void MainScene::onExit()
{
    AppState& state = *AppState::getInstance();
    {
        // The inner scope releases the locks before _stopInstrument runs, so threads being stopped
        // are not left waiting for them.
        StateLocks locks(state, StateLocks::all);
        state.saveConfiguration(0);
    }
    // The instrument stops with the threads that talk to it, while the
    // engine they reach is still whole.
    if (_stopInstrument)
        _stopInstrument();
    kite::Scene::onExit();
    kite::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void MainScene::update(float dt)
{
    updateAt(dt, currentTimeMillis());
}

// The clock is read once by the caller, so every step of a frame works with the same time.
void MainScene::updateAt(float dt, int64_t nowMs)
{
    advanceTimeline(dt, nowMs);
    pruneHistory(nowMs);
    updateLiveIndicator();
    _lastFrameDelta = dt;
    kite::Scene::update(dt);
    updateToolbarStatus();
    checkBand();
    updateGridDivisions();
    // A fly percentage of 25 lays the readouts out with 0.75. Without a menu bar they stay as they
    // are.
    if (const MenuBar* bar = menuBar())
        layoutReadouts(1.0f - bar->getFlyPercent() / 100.0f);
    expireAccessPoints(dt);
    refreshTables();
    updateBatteryAlerts();
    AppState& state = *AppState::getInstance();
    if (state.commonSettings.displayMode == 0)
        state.ssidScanPending = false;
}

void MainScene::advanceTimeline(float dt, int64_t nowMs)
{
    AppState& state = *AppState::getInstance();
    int64_t delta;
    if (state.captureReplayMode) {
        // A capture's window is fixed; its play position runs at frame time.
        delta = static_cast<int64_t>(static_cast<uint64_t>(dt * 1000.0f));
    } else {
        // The difference has to be taken before windowEnd is overwritten; it is the real time
        // since the last frame.
        delta = nowMs - state.windowEnd;
        state.windowEnd = nowMs;
        // The start stays put until the window is longer than historySpanMs, and from then on it
        // slides along with the end.
        if (state.windowStart + historySpanMs < nowMs)
            state.windowStart = nowMs - historySpanMs;
    }
    const int64_t start = state.windowStart;
    const int64_t end = state.windowEnd;

    const int64_t selectionStart = state.followWindowStart ? start : std::clamp<int64_t>(state.selectionStart, start, end);
    const int64_t selectionEnd = state.followWindowEnd ? end : std::clamp<int64_t>(state.selectionEnd, start, end);
    state.selectionStart = selectionStart;
    state.selectionEnd = std::max(selectionEnd, selectionStart);

    int64_t play = state.playPosition;
    // Pausing stops the advance but not the bounds below: once the window's start moves past a
    // paused position, it pushes the position along.
    if (state.replayPaused == 0)
        play = state.followPlayPosition ? end : play + delta;
    // One bound after the other, so that a window ending before its start
    // (a clock set back) still gives a defined position: its start.
    play = std::min(play, end);
    play = std::max(play, start);
    state.playPosition = play;
}

void MainScene::pruneHistory(int64_t nowMs)
{
    AppState& state = *AppState::getInstance();
    if (state.captureReplayMode || nowMs < _lastPruneTime + pruneIntervalMs)
        return;
    // Returning here leaves _lastPruneTime alone, so a database that is not open yet is tried
    // again on the next frame.
    HistoryDatabase* live = state.liveHistory.get();
    if (!live || !live->isOpen())
        return;
    // Keeps a margin of events older than the window's start.
    live->deleteEvents(0, state.windowStart - pruneMarginMs);
    _lastPruneTime = nowMs;
}

void MainScene::expireAccessPoints(float dt)
{
    AppState& state = *AppState::getInstance();
    _accessPointExpiryTimer += dt;
    // The timer keeps running in edit mode, so an overdue expiry happens on the first frame after
    // editing ends.
    if (state.utilizationEditMode || _accessPointExpiryTimer < accessPointExpiryIntervalSeconds)
        return;
    _accessPointExpiryTimer = 0.0f;
    {
        StateLocks locks(state, StateLocks::accessPoint);
        const int64_t play = state.playPosition;
        // Early play positions are skipped, as the cut-off would be zero or negative.
        if (play > accessPointLifetimeMs) {
            // Age is measured against the play position, not the clock, so a replay expires access
            // points by its own time.
            const int64_t oldest = play - accessPointLifetimeMs;
            // The list holds plain pointers and each removed entry is deleted here, so a pointer
            // kept elsewhere is invalid afterwards. The lock must cover the whole pass.
            std::erase_if(state.accessPoints, [oldest](AccessPoint* ap) {
                if (ap->lastSeenMs >= oldest)
                    return false;
                delete ap;
                return true;
            });
        }
    }
    // Set after each pass, even when nothing was removed.
    state.ssidTableNeedsReload = true;
    state.utilizationTableNeedsReload = true;
}

// One flag is enough to refresh both tables, and both are cleared, also for a table that is
// hidden.
void MainScene::refreshTables()
{
    AppState& state = *AppState::getInstance();
    if (!state.ssidTableNeedsReload && !state.utilizationTableNeedsReload)
        return;
    refreshSSIDTable(true);
    refreshUtilizationTable(true);
    state.ssidTableNeedsReload = false;
    state.utilizationTableNeedsReload = false;
}

void MainScene::refreshSSIDTable(bool resort)
{
    const AppState& state = *AppState::getInstance();
    refreshTable(state.ssidTableShown, state.spectrumSettings.ssidSortCriteria, state.spectrumSettings.ssidSortOrder,
                 resort);
}

void MainScene::refreshUtilizationTable(bool resort)
{
    const AppState& state = *AppState::getInstance();
    refreshTable(state.utilizationTableShown, state.spectrumSettings.utilizationSortCriteria,
                 state.spectrumSettings.utilizationSortOrder, resort);
}

// A hidden table is not sorted. The lock is held around the sort because it works on the shared
// access point list.
void MainScene::refreshTable(bool shown, SpectrumSettings::SSIDSortCriteria criteria,
                             SpectrumSettings::SSIDSortOrder order, bool resort)
{
    if (!shown)
        return;
    AppState& state = *AppState::getInstance();
    StateLocks locks(state, StateLocks::accessPoint);
    if (resort)
        state.sortAccessPointsUsingCriteria(criteria, order);
}

void MainScene::requestHistoryReload()
{
    _historyReplayLoader->requestFullReload();
}

bool MainScene::isHistoryReloadPending() const
{
    return _historyReplayLoader->isFullReloadPending();
}

// updateAt does not run the loader, so a requested reload advances only when this is called.
void MainScene::updateHistoryReplay()
{
    _historyReplayLoader->update();
}
