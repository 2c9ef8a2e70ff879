#pragma once

#include "2d/Scene.h"
#include "records/SpectrumSettings.h"
#include "ui/scene/ReadoutLayout.h"
#include "ui/views/ViewHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class BatteryAlertPresenter;
class ChannelUtilisation;
class GridLayer;
class HistoryReplayLoader;
class MenuBar;
namespace kite {
class Node;
}

// The application's one scene. It owns the history replay loader that fills
// the band buffers and the access-point list from the history files; the
// monitor thread runs the loader's steps and the connection thread asks for
// full reloads, so those two entry points are safe from any thread. Every
// other operation runs on the main thread.
class MainScene : public kite::Scene, public ViewHost {
public:
    // How long the live history and the access-point list keep what they
    // hold, and how often they are trimmed.
    static constexpr int64_t historySpanMs = 86'400'000;
    static constexpr int64_t pruneIntervalMs = 60'000;
    static constexpr int64_t pruneMarginMs = 60'000;
    static constexpr int64_t accessPointLifetimeMs = 180'000;
    static constexpr float accessPointExpiryIntervalSeconds = 10.0f;

    // Autoreleased; null when initialisation fails.
    static MainScene* create();

    bool init() override;
    // Entering starts the per-frame update; leaving saves settings slot 0
    // and stops it.
    void onEnter() override;
    void onExit() override;
    // What leaving runs after saving the settings; start-up gives the
    // application's shut-down.
    void setStopInstrument(std::function<void()> stop) { _stopInstrument = std::move(stop); }

    // The per-frame update at the system clock's time.
    void update(float dt) override;
    // The same at a given time (ms since the epoch): moves the history
    // window, the selection and the play position, prunes the live history
    // once a minute, expires old access points and refreshes the tables.
    void updateAt(float dt, int64_t nowMs);

    // Only sets a flag: the next replay step reloads the whole window.
    void requestHistoryReload() override;
    bool isHistoryReloadPending() const;
    // One loader step; called by the monitor thread, not the main thread.
    void updateHistoryReplay();

    // Re-sort (when asked) and reload one network table; nothing happens
    // while that table is not shown.
    void refreshSSIDTable(bool resort);
    void refreshUtilizationTable(bool resort);

    // The menu bar's busy wheels, as the monitor thread last asked for them.
    // Set on the main thread only: other threads post the change.
    void setBusyIndicatorShown(bool shown) { _busyIndicatorShown = shown; }
    bool isBusyIndicatorShown() const { return _busyIndicatorShown; }

    HistoryReplayLoader* historyReplayLoader() const { return _historyReplayLoader.get(); }

    // What the view layers reach through their host: the scene's first
    // scaling popover and cursors layer among its children, and the
    // instrument link's settings resend, which start-up hands in.
    ScalingPopoverLayer* scalingPopover() override;
    CursorsLayer* cursorsLayer() override;
    using SettingsChangeRequest = std::function<void(bool resendSettings, bool clearTraces, bool keepAccessPoints)>;
    void setSettingsChangeRequest(SettingsChangeRequest request) { _settingsChangeRequest = std::move(request); }
    void requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints) override;

    // The toolbar among the scene's children (the menu controller adds it);
    // null before it exists.
    MenuBar* menuBar() const;
    // The grids the frame update gives their divisions, as the view set-up
    // made them (null when the current views have none).
    void setGridLayers(GridLayer* upper, GridLayer* lower);
    // The read-out labels in the order of Readout, as the set-up made them;
    // layoutReadouts places and fades them with the toolbar (alpha 0 with
    // the toolbar open, 1 with only its handle showing).
    void setReadoutLabels(const std::array<kite::Node*, readoutCount>& labels) { _readoutLabels = labels; }
    void layoutReadouts(float alpha);
    void setBatteryAlertPresenter(BatteryAlertPresenter* presenter) { _batteryAlerts = presenter; }
    float lastFrameDelta() const { return _lastFrameDelta; }
    // A visit at a new design size first adapts the scene: pictures
    // redrawn, popover centred, alerts dismissed, toolbar rebuilt (flown in
    // again unless it was fully open), then onResize for the views' own
    // rebuild.
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;
    void setOnResize(std::function<void()> onResize) { _onResize = std::move(onResize); }

protected:
    MainScene();
    ~MainScene() override;

private:
    void advanceTimeline(float dt, int64_t nowMs);
    void pruneHistory(int64_t nowMs);
    void expireAccessPoints(float dt);
    void refreshTables();
    // The list sorted for one table, under the access-point lock.
    void refreshTable(bool shown, SpectrumSettings::SSIDSortCriteria criteria,
                      SpectrumSettings::SSIDSortOrder order, bool resort);
    void updateLiveIndicator();
    void updateToolbarStatus();
    void checkBand();
    void updateGridDivisions();
    void updateBatteryAlerts();
    void adaptToDesignSize(const kite::Size& design);

    std::function<void()> _stopInstrument;
    SettingsChangeRequest _settingsChangeRequest;
    std::unique_ptr<ChannelUtilisation> _channelAnalysis;
    std::unique_ptr<HistoryReplayLoader> _historyReplayLoader;
    int64_t _lastPruneTime = 0;
    float _accessPointExpiryTimer = 0.0f;
    bool _busyIndicatorShown = false;
    GridLayer* _upperGrid = nullptr;
    GridLayer* _lowerGrid = nullptr;
    std::array<kite::Node*, readoutCount> _readoutLabels{};
    BatteryAlertPresenter* _batteryAlerts = nullptr;
    float _lastFrameDelta = 0.0f;
    std::function<void()> _onResize;
};
