#pragma once

#include "2d/Scene.h"
#include "history/RecentStampFloor.h"
#include "records/CommonSettings.h"
#include "records/SpectrumSettings.h"
#include "ui/accesspoints/AccessPointTablesHost.h"
#include "ui/dialogs/AlertViewDelegate.h"
#include "ui/report/SiteEvaluationData.h"
#include "ui/report/SiteEvaluationPreviewHost.h"
#include "ui/scene/readouts/ReadoutLayout.h"
#include "ui/scene/readouts/Readouts.h"
#include "ui/views/common/ViewHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class MenuBar;
namespace kite {
class Label;
class LayerColor;
namespace ui {
class ImageView;
}
} // namespace kite

class AppState;
class ChannelGuideLayer;
class ChannelUtilisation;
class ConnectionPopoverLayer;
class GridLayer;
class HistoryReplayLoader;
class OverlayLayer;
class PowerLayer;
class PowerUIAndTouchLayer;
class RssiLayer;
class SSIDLayer;
class SSIDTableLayer;
class SSIDUtilizationTableLayer;
class SiteEvaluationPreview;
class SpectrumMeasureLayer;
class WaterfallLayer;
class WaterfallThresholdAndTouchLayer;
struct SceneGeometry;

// The application's one scene. It owns the plot layers of the instrument
// views, rebuilt whenever the display settings change, the read-out labels
// along the bottom strip, the watermarks, the popovers, the access-point
// tables, the site-evaluation preview and the history replay loader that
// fills the band buffers and the access-point list from the history files.
// The monitor thread runs the loader's steps and the connection thread asks
// for full reloads, so those two entry points are safe from any thread.
// Every other operation runs on the main thread.
class MainScene : public kite::Scene,
                  public ViewHost,
                  public AccessPointTablesHost,
                  public SiteEvaluationPreviewHost,
                  public AlertViewDelegate {
public:
    // How long the live history and the access-point list keep what they
    // hold, and how often the live history is trimmed (on a thread of the
    // application's, not by the frames, which stop while minimised).
    static constexpr int64_t historySpanMs = 86'400'000;
    static constexpr int64_t pruneIntervalMs = 60'000;
    static constexpr int64_t pruneMarginMs = 60'000;
    static constexpr int64_t accessPointLifetimeMs = 180'000;
    static constexpr float accessPointExpiryIntervalSeconds = 10.0f;
    // Local z-orders among the scene's children.
    static constexpr int tableZOrder = 60;
    static constexpr int readoutZOrder = 60;
    static constexpr int watermarkZOrder = 65;
    static constexpr int previewZOrder = 98;
    static constexpr int connectionPopoverZOrder = 99;
    static constexpr int scalingPopoverZOrder = 100;
    static constexpr float connectionFadeSeconds = 0.5f;
    // Where the buy-hardware alert's website button leads.
    static constexpr const char* buyHardwareUrl = "https://morvane.example/scout/analyzers";

    // Autoreleased; null when initialisation fails.
    static MainScene* create();

    bool init() override;
    // How long leaving waits at most for a connected instrument to let go.
    static constexpr int disconnectWaitSeconds = 15;

    // Entering builds the views, the read-outs, the popovers and the
    // watermarks and starts the per-frame update; leaving saves settings
    // slot 0, pauses the instrument link and waits (a second at a time) for
    // the instrument to disconnect, then stops the update.
    void onEnter() override;
    void onExit() override;
    // What leaving runs after the wait; start-up gives the application's
    // shut-down.
    void setStopInstrument(std::function<void()> stop) { stopInstrument_ = std::move(stop); }
    // One step of leaving's wait: a second's sleep unless a test gives another.
    void setDisconnectWait(std::function<void()> waitOneSecond) { waitOneSecond_ = std::move(waitOneSecond); }

    // What the menus ask of the instrument link, which the interface cannot
    // reach itself; start-up hands each in, tests record them, and without
    // one a request does nothing.
    // Restarts the session from discovery: the instrument is identified
    // again, or the demo plays the model and signal in force.
    void setConnectionRestart(std::function<void()> restart) { connectionRestart_ = std::move(restart); }
    void restartConnection();
    // Pauses (which closes the instrument) or resumes the USB link.
    void setLinkPauseControl(std::function<void(bool paused)> control) { linkPauseControl_ = std::move(control); }
    void setLinkPaused(bool paused);
    // Asks the instrument for its battery voltage.
    void setBatteryVoltageRequest(std::function<void()> request) { batteryVoltageRequest_ = std::move(request); }
    void requestBatteryVoltage();
    // Where the live window starts: the live history trim's own floor, fed
    // by the trim's thread whether frames are drawn or not, so that the
    // window holds what the trim keeps of the last day after any minimised
    // stretch. Without one the window starts a day before the clock.
    void setLiveWindowFloor(std::shared_ptr<const SharedStampFloor> floor) { liveWindowFloor_ = std::move(floor); }

    // The per-frame update at the recording and monotonic clocks.
    void update(float dt) override;
    // The same at given readings of the recording clock (records/
    // RecordingClock.h: ms since the epoch, never stepping back) and of the
    // monotonic clock (ms): moves the history window, the selection and the
    // play position, rebuilds the views after a settings change, writes the read-outs,
    // expires old access points and refreshes the tables. With one reading
    // the two clocks go together.
    void updateAt(float dt, int64_t nowMs, int64_t monotonicMs);
    void updateAt(float dt, int64_t nowMs) { updateAt(dt, nowMs, nowMs); }

    // Removes the plot layers and builds them anew for the display mode,
    // view mode, band and SSID mode in force.
    void setupLayers();
    // The next update rebuilds the plot layers whatever the settings.
    void setNeedsRelayout() { needsRelayout_ = true; }

    // Only sets a flag: the next replay step reloads the whole window.
    void requestHistoryReload() override;
    bool isHistoryReloadPending() const;
    // One loader step; called by the monitor thread, not the main thread.
    void updateHistoryReplay();

    // The two access-point tables, which exclude each other: showing one
    // takes the other away. Each exists only while shown.
    bool isSSIDTableVisible() const { return ssidTableLayer_ != nullptr; }
    void showSSIDTable();
    void hideSSIDTable() override;
    bool isUtilizationTableVisible() const { return utilizationTableLayer_ != nullptr; }
    void showUtilizationTable();
    void hideUtilizationTable() override;
    SSIDTableLayer* ssidTableLayer() const { return ssidTableLayer_; }
    SSIDUtilizationTableLayer* utilizationTableLayer() const { return utilizationTableLayer_; }

    // Re-sort (when asked) and reload one network table under the
    // access-point lock; nothing happens while that table is not shown.
    void refreshSSIDTable(bool resort);
    void refreshUtilizationTable(bool resort);

    // The popover shown while connecting fades in and out (at once when not
    // animated); a call while it is already in that state does nothing.
    void showConnectionPopover(bool animated);
    void hideConnectionPopover(bool animated);
    bool isConnectionPopoverShown() const { return connectionPopoverShown_; }
    bool isConnectionPopoverAnimating() const { return connectionPopoverAnimating_; }
    ConnectionPopoverLayer* connectionPopover() const { return connectionPopover_; }

    // The menu bar's busy wheels, as the monitor thread last asked for them.
    // Set on the main thread only: other threads post the change.
    void setBusyIndicatorShown(bool shown) { busyIndicatorShown_ = shown; }
    bool isBusyIndicatorShown() const { return busyIndicatorShown_; }

    HistoryReplayLoader* historyReplayLoader() const { return historyReplayLoader_.get(); }

    // What the view layers reach through their host: the scene's scaling
    // popover and main cursors layer, and the instrument link's settings
    // resend, which start-up hands in.
    ScalingPopoverLayer* scalingPopover() override { return scalingPopover_; }
    CursorsLayer* cursorsLayer() override { return plot_.cursors; }
    using SettingsChangeRequest = std::function<void(bool resendSettings, bool clearTraces, bool keepAccessPoints)>;
    void setSettingsChangeRequest(SettingsChangeRequest request) { settingsChangeRequest_ = std::move(request); }
    void requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints) override;
    // The same followed by an access-point scan.
    void setSettingsChangeWithScanRequest(SettingsChangeRequest request)
    {
        settingsChangeWithScanRequest_ = std::move(request);
    }
    void requestSettingsChangeWithSsidScan(bool resendSettings, bool clearTraces, bool keepAccessPoints) override;
    // How a web page is opened; the application's browser hand-off unless
    // one is given.
    void setUrlOpener(std::function<void(const std::string&)> opener) { urlOpener_ = std::move(opener); }

    // The scene's alerts; each is on screen at most once, and the scene
    // answers its buttons.
    enum class AlertKind { BuyHardware, SiteEvaluationConfirm, BatteryLow, BatteryNone, BatteryDetected };
    // Shows the alert unless one of its kind (the two battery variants are
    // one kind) is shown already; the alert shown, null when none can be
    // made.
    AlertViewLayer* raiseAlert(AlertKind kind);
    // Dismisses a shown alert of the kind as its cancel button would.
    void dismissAlert(AlertKind kind);
    AlertViewLayer* shownAlert(AlertKind kind) { return alertMember(kind); }
    void alertViewButtonClicked(AlertViewLayer* alert, int buttonIndex) override;

    // The read-out labels, in Readout order; null before entering.
    kite::Label* readoutLabel(Readout which) const { return readoutLabels_[static_cast<size_t>(which)]; }
    // Writes this frame's read-out texts and colours (visibility and
    // places are the layout's).
    void updateReadouts();

    // The site evaluation: hides the menus, takes a screenshot, gathers the
    // selected network's figures, names the report and opens the preview,
    // a little over two seconds in all.
    void performSiteEvaluationSequence();
    // The sequence's steps, in order.
    void captureSiteEvaluationScreenshot();
    void gatherSiteEvaluationFigures();
    void prepareSiteEvaluationReport();
    // Replaces any open preview with one of the current report.
    void showSiteEvaluationPreview();
    // Called by the preview when it is done with: forgets it and deletes the
    // screenshot; a preview other than the current one changes nothing.
    void closeSiteEvaluationPreview(SiteEvaluationPreview* preview) override;
    void deleteSiteEvaluationScreenshot();
    SiteEvaluationPreview* siteEvaluationPreview() const { return siteEvaluationPreview_; }
    const SiteEvaluationData& siteEvaluationData() const { return siteEvaluationData_; }
    // Where the screenshot and the reports go; the application's data folder
    // unless a test gives another.
    void setReportFolder(std::string folder) { reportFolder_ = std::move(folder); }
    std::string reportFolder() const;

    // The toolbar among the scene's children, the one the menus stay above;
    // null before the scene enters and after it leaves.
    MenuBar* menuBar() const;
    // Places the read-out labels in the toolbar's strip and fades them with
    // it: alpha 0 with the toolbar open, 1 with only its handle showing.
    void layoutReadouts(float alpha);
    float lastFrameDelta() const { return lastFrameDelta_; }
    // A visit at a new design size first adapts the scene: pictures
    // redrawn, watermarks and popovers placed, alerts dismissed, toolbar
    // rebuilt (flown in again unless it was fully open), an open table
    // made anew, and the plot layers rebuilt on the next update.
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    MainScene();
    ~MainScene() override;

private:
    // Builds the toolbar along the bottom for the current size and density
    // and hands it to the menus, which stay above it; removeToolbar undoes it.
    void placeToolbar();
    void removeToolbar();
    // The plot layers of one set-up; every one is retained while set.
    struct PlotLayers {
        GridLayer* grid = nullptr;
        GridLayer* lowerGrid = nullptr;
        OverlayLayer* overlay = nullptr;
        OverlayLayer* lowerOverlay = nullptr;
        SSIDLayer* ssid = nullptr;
        RssiLayer* spectrum = nullptr;
        WaterfallLayer* waterfall = nullptr;
        WaterfallThresholdAndTouchLayer* waterfallTouch = nullptr;
        PowerLayer* power = nullptr;
        PowerUIAndTouchLayer* powerUI = nullptr;
        CursorsLayer* cursors = nullptr;
        CursorsLayer* waterfallCursors = nullptr;
        SpectrumMeasureLayer* spectrumMeasure = nullptr;
        ChannelGuideLayer* channelGuide = nullptr;
    };
    // The settings the plot layers were built for.
    struct LayoutKey {
        DisplayMode displayMode = DisplayMode::power;
        ViewMode viewMode = ViewMode::traces;
        int32_t band = 0;
        uint8_t subGhzRegion = 0;
        uint8_t ssidMode = 0;
        bool operator==(const LayoutKey&) const = default;
    };
    static LayoutKey currentLayoutKey();
    // What the read-out strip was last placed from.
    struct ReadoutStripShown {
        ReadoutInputs inputs;
        uint8_t opacity = 0;
        bool operator==(const ReadoutStripShown&) const = default;
    };

    void removePlotLayers();
    void setupPowerView(const SceneGeometry& geometry);
    void setupSpectrumOnly(const SceneGeometry& geometry);
    void setupWaterfallOnly(const SceneGeometry& geometry);
    void setupSpectrumAboveWaterfall(const SceneGeometry& geometry);
    // Retains the layer in its member, places it on the rectangle and adds
    // it on top of the plot layers so far; false for a layer not made.
    template <typename T>
    bool placePlotLayer(T*& member, T* layer, const kite::Rect& rect);
    GridLayer* addGrid(GridLayer*& member, const kite::Rect& rect, bool horizontalLines);
    void addSpectrum(const kite::Rect& rect);
    void addWaterfall(const kite::Rect& rect);
    WaterfallThresholdAndTouchLayer* addWaterfallTouch(const kite::Rect& rect);
    void addSsidLayer(const kite::Rect& rect);
    void addCursors(CursorsLayer*& member, const kite::Rect& rect, bool waterfallMode);
    void addSpectrumMeasure(const kite::Rect& rect);
    OverlayLayer* addOverlay(OverlayLayer*& member, const kite::Rect& rect, bool timeAxis);
    void addChannelGuide(const kite::Rect& rect);

    // Takes a table off the scene and forgets it; the state's flags stay.
    void dropSSIDTable();
    void dropUtilizationTable();
    void createReadoutLabels(const SceneGeometry& geometry);
    kite::ui::ImageView* createWatermark(const char* file, uint8_t opacity);
    // Centres the watermarks on the area above the toolbar, no taller than
    // it, from the size in force: every layout places them anew.
    void placeWatermarks(const SceneGeometry& geometry);

    AlertViewLayer*& alertMember(AlertKind kind);
    void openUrl(const std::string& url);

    // The site evaluation's first and last steps: menus out of the
    // screenshot's way, and back.
    void hideMenusForCapture();
    void restoreMenusAfterCapture();

    void advanceTimeline(float dt, int64_t nowMs);
    // The live window: to the recording clock's now, from no later than the
    // first stamp of the last day of recording.
    void advanceLiveWindow(int64_t nowMs);
    void relayoutIfNeeded();
    void expireAccessPoints(float dt);
    void refreshTables();
    void updateLiveIndicator();
    void updateToolbarStatus();
    void checkBand();
    void updateGridDivisions();
    void updateBatteryAlerts();
    void adaptToDesignSize(const kite::Size& design);
    void applyInternalHardwareDemo();
    void updateWatermarks();
    static void showWatermark(kite::ui::ImageView* image, bool shown);
    void applyGraticule();
    void clearSelectedNetworkIfAsked();
    void checkInstrumentPresence(int64_t monotonicMs);
    void updateConnectionPopover();
    void confirmSiteEvaluation();

    std::function<void()> stopInstrument_;
    std::function<void()> waitOneSecond_;
    std::function<void()> connectionRestart_;
    std::function<void(bool)> linkPauseControl_;
    std::function<void()> batteryVoltageRequest_;
    SettingsChangeRequest settingsChangeRequest_;
    SettingsChangeRequest settingsChangeWithScanRequest_;
    std::function<void(const std::string&)> urlOpener_;
    std::unique_ptr<ChannelUtilisation> channelAnalysis_;
    std::unique_ptr<HistoryReplayLoader> historyReplayLoader_;
    SiteEvaluationData siteEvaluationData_;
    std::string reportFolder_;
    std::shared_ptr<const SharedStampFloor> liveWindowFloor_;
    float accessPointExpiryTimer_ = 0.0f;
    bool busyIndicatorShown_ = false;
    bool needsRelayout_ = true;
    bool connectionPopoverShown_ = false;
    bool connectionPopoverAnimating_ = false;
    LayoutKey layoutKey_;

    PlotLayers plot_;
    ScalingPopoverLayer* scalingPopover_ = nullptr;
    ConnectionPopoverLayer* connectionPopover_ = nullptr;
    SiteEvaluationPreview* siteEvaluationPreview_ = nullptr;
    SSIDTableLayer* ssidTableLayer_ = nullptr;
    SSIDUtilizationTableLayer* utilizationTableLayer_ = nullptr;
    kite::ui::ImageView* demoImage_ = nullptr;
    kite::ui::ImageView* replayImage_ = nullptr;
    std::array<kite::Label*, readoutCount> readoutLabels_{};
    std::optional<ReadoutStripShown> readoutStripShown_;
    // The alerts on screen; the running scene holds them, not these.
    AlertViewLayer* buyHardwareAlert_ = nullptr;
    AlertViewLayer* siteEvaluationConfirmAlert_ = nullptr;
    AlertViewLayer* batteryAlert_ = nullptr;
    AlertViewLayer* batteryDetectedAlert_ = nullptr;
    float lastFrameDelta_ = 0.0f;
    // The buy-hardware alert comes once a run, 5 minutes (by the monotonic
    // clock) after a start without an instrument ever seen.
    int64_t startTime_ = 0;
    bool hardwareSeen_ = false;
    // The band check found no band to switch to and has said so.
    bool noBandAvailable_ = false;
};
