#pragma once

#include "records/CommonSettings.h"
#include "records/CursorSettings.h"
#include "records/DemoSettings.h"
#include "records/HardwareInfo.h"
#include "records/MemorySettingsStore.h"
#include "records/PowerSettings.h"
#include "records/SpectrumBand.h"
#include "records/SpectrumSettings.h"
#include "state/DataLogState.h"
#include "state/PeakMarker.h"
#include "state/PowerChannel.h"
#include "state/PowerViewState.h"
#include "state/ReplayedSettings.h"
#include "state/RunState.h"
#include "state/SpectrumBandData.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct AccessPoint;
struct AnalyticsRecord;
class HistoryDatabase;
class ScreenLog;
class SettingsStore;

// The network chosen for the site-evaluation report.
struct SiteEvaluationTarget {
    static constexpr uint8_t none = 255;
    uint8_t selector = none;
    uint8_t ssidLength = 0;
    std::array<uint8_t, 6> bssid{};
    std::array<uint8_t, 32> ssid{};

    // A choice of none, or of a network whose BSSID is all zero, names none.
    bool isChosen() const { return selector != none && bssid != std::array<uint8_t, 6>{}; }
};

// Where a drag of the reference power trace started: the power touch layer
// records it and sets active; the drawing code shifts the reference by the
// difference; the device thread clears active after each power packet.
struct PowerDragState {
    std::atomic<bool> active{false};
    float startTriggerPosition = 0.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    int32_t startTimeScaleIndex = 0;
    int32_t startAmplitudeScaleIndex = 0;
    int32_t startSelectedChannel = 0;
};

// The process-wide state through which the device threads, the replay
// loader, the views and the menus meet. A plain aggregate of public
// members: the band buffers and waterfall markers are guarded by
// traceMutex, the access-point list and what belongs to it by
// accessPointMutex, the live power histories by powerMutex. Take them with
// lockMutexPolling (or StateLocks) in the order trace, access point, power
// and release them in reverse. Single flags, counters and times that one
// thread writes and another reads without those locks are atomics.
class AppState {
public:
    static constexpr float defaultAmplitudeBottom = -100.0f;
    static constexpr size_t waterfallPeakCount = 20;
    static constexpr size_t powerMeasurementCount = 23;
    static constexpr size_t ignoredBssidCount = 20;
    static constexpr size_t utilizationResultsSize = 223;
    static constexpr size_t usageCountersSize = 342;
    // The most networks the access-point list holds. The analysis compares
    // every pair of a band's networks and the views draw each one under the
    // access-point lock, so a scan of thousands (a capture can hold 65,535 in
    // one) must not all stay.
    static constexpr size_t accessPointLimit = 2048;

    // The singleton, created on first use. Not thread-safe on first use:
    // start-up calls it on the main thread before other threads exist.
    static AppState* getInstance();

    // A state with every default; the application uses the singleton.
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Settings records: back to their defaults (the store is not touched).
    void resetSettings();

    // The four settings slots 0-3 of a settings store. Save writes the
    // current settings and flushes; load reads them back, migrating older
    // layouts, and is false only for a slot outside 0-3; storedAppVersion
    // is the slot's "app_version", -1 when absent or outside 0-3.
    void saveConfiguration(int slot, SettingsStore& store) const;
    bool loadConfiguration(int slot, SettingsStore& store);
    int storedAppVersion(int slot, SettingsStore& store) const;
    // What a store holds at launch: when slot 0 is absent or older than the
    // first layout this program reads, every slot is written afresh with
    // the defaults (the current settings are reset too). True when it did.
    bool replaceIncompatibleSettings(SettingsStore& store);
    // Slot 0, the working settings, which the program writes again while it
    // runs: rememberWorkingSettings takes the settings in force (just
    // loaded) as what slot 0 holds; saveWorkingSettings writes only the
    // keys whose value changed since it or the last save, then flushes when
    // it wrote one, or always (iconifying, the exit: a settings file gone
    // meanwhile is written again, or its failure said). A key of slot 0
    // another program changes in the file meanwhile keeps that program's
    // value, which the next launch reads. True when a key was written.
    // Callers hold the three locks.
    enum class SettingsFlush { whenWritten, always };
    void rememberWorkingSettings();
    bool saveWorkingSettings(SettingsStore& store, SettingsFlush flush);
    // The same on the application's settings store, kite::UserDefault.
    void saveConfiguration(int slot) const;
    bool loadConfiguration(int slot);
    int storedAppVersion(int slot) const;
    bool saveWorkingSettings(SettingsFlush flush);

    void clearUsageCounters();

    // Starts the history window afresh at nowMs: window, play position and
    // selection there, the span given, and all three follow flags set.
    static constexpr int64_t freshTimelineSpanMs = 300'000;
    void resetTimeline(int64_t nowMs, int64_t spanMs = freshTimelineSpanMs);
    // The live timeline over all the live history still holds: from its
    // earliest event (the scene keeps the window within a day) to nowMs,
    // following the data; from nowMs when it holds none.
    void resumeLiveTimeline(int64_t nowMs, int64_t spanMs = freshTimelineSpanMs);
    // Back to live data at nowMs: running, the replay's play position
    // moving, the live timeline resumed and no capture file open.
    void returnToLive(int64_t nowMs);
    // Ends a capture's replay: the views read the live history again and the
    // capture's file is closed, which takes its log files away with it.
    void leaveCaptureReplay();
    // The history window set as one: start and end, play position and
    // selection at the start, the span given; both selection flags set and
    // the play position following the end when followPlay.
    void setTimeline(int64_t startMs, int64_t endMs, bool followPlay, int64_t spanMs = freshTimelineSpanMs);
    // Start, end, play position and span read as one set: never half of a
    // window that setTimeline is writing.
    struct TimelineWindow {
        int64_t start;
        int64_t end;
        int64_t playPosition;
        int64_t spanMs;
    };
    TimelineWindow timelineWindow() const;

    // The one way to choose the network of the site evaluation: selector,
    // BSSID and SSID (cut to 32 bytes) written together, so no reader sees
    // a selector of one network with the BSSID of another. Callers hold
    // accessPointMutex; a selector of SiteEvaluationTarget::none forgets.
    void chooseNetwork(uint8_t selector, const std::array<uint8_t, 6>& bssid, const uint8_t* ssid, size_t ssidLength);

    // Installation identifier, first-use times and the unsent analytics
    // records in the settings store ("UUID", "DemoFirstRunTimestamp",
    // "HardwareFirstConnectTimestamp", "analyticsPacket", "analytics").
    void ensureInstallationId(SettingsStore& store) const;
    std::string getInstallationId(SettingsStore& store) const;
    void recordDemoFirstRun(SettingsStore& store) const;
    void recordHardwareFirstConnect(SettingsStore& store) const;
    bool hasDemoRunBefore(SettingsStore& store) const;
    bool hasHardwareEverConnected(SettingsStore& store) const;
    int demoFirstRunTimestamp(SettingsStore& store) const;
    int hardwareFirstConnectTimestamp(SettingsStore& store) const;
    bool loadAnalyticsQueue(std::deque<AnalyticsRecord>& queue, SettingsStore& store) const;
    void saveAnalyticsQueue(const std::deque<AnalyticsRecord>& queue, SettingsStore& store) const;
    void saveUsageCounters(SettingsStore& store) const;
    bool loadUsageCounters(SettingsStore& store);

    // Trace buffers; callers hold traceMutex (all three for resetAllTraces).
    void resetTraceBuffers(bool keepAccessPoints);
    void resetHeatMaps();
    void markWaterfallsDirty();
    // Every band's pictures redrawn from what they hold, as after a resize
    // or a new colour scheme: traces and waterfall redrawn, the heat map
    // recoloured from its counts (a rebuild already pending still cumulates
    // its fresh counts). Callers hold traceMutex.
    void markBandsForRedraw();
    void resetAllTraces(bool keepAccessPoints);

    // Merges scanned records into the access-point list, one entry per
    // BSSID, taking ownership of every record (adopted or destroyed); null
    // or empty changes nothing. Without keepTimestamps each merged record is
    // stamped with the current time. May raise amplitudeTop, never above the
    // selected band's maximum. Beyond accessPointLimit entries the networks
    // seen longest ago leave the list (the person's own networks stay).
    // Linear in the list's and the scan's lengths. Callers hold
    // accessPointMutex.
    void mergeAccessPoints(const std::vector<AccessPoint*>* scanned, bool keepTimestamps);

    // Reorders the access-point list by one key (only the low byte of
    // criteria counts; None and values above 11 leave it alone), ascending
    // for order 0 and descending otherwise. Callers hold accessPointMutex.
    void sortAccessPointsUsingCriteria(SpectrumSettings::SSIDSortCriteria criteria,
                                       SpectrumSettings::SSIDSortOrder order);

    // Empties the access-point list (destroying its records), zeroes the
    // utilisation results and ssidScanCount, and asks both tables to reload.
    void clearAccessPoints();

    // Puts a capture's settings in force while captureReplayMode holds;
    // false, changing nothing, once it does not. The first time in a replay
    // the person's own values of the replayed fields are kept, for
    // leaveCaptureReplay to put back and saveConfiguration to write
    // meanwhile, so that a capture's settings never outlast its replay.
    bool applyCaptureSettings(const ReplayedSettings& capture);
    // The settings records as the person set them: during a replay, with
    // their own values of the fields the capture replaced.
    ReplayedSettings ownSettings() const;
    // The records in force become the person's own, as after a reset or a
    // slot loaded during a replay: Live keeps them.
    void forgetSettingsBeforeReplay();

    // Empties the live power histories and measurements.
    void clearPowerTraces();

    // Reference power trace: grab takes traceMutex then powerMutex, clear
    // takes traceMutex.
    void grabPowerReference();
    void clearPowerReference();

    // dB to add to readings: 0 without a device, else the external
    // attenuation plus the selected internal attenuator step.
    float attenuationOffset() const;

    // Power view scales from the hardware lists and PowerSettings indices.
    bool isRollingPowerMode() const;
    float powerTimeScale() const;
    float powerAmplitudeScale() const;
    bool increasePowerTimeScaleIndex();
    bool decreasePowerTimeScaleIndex();
    bool increasePowerAmplitudeScaleIndex();
    bool decreasePowerAmplitudeScaleIndex();

    // Amplitude range of the selected band.
    AmplitudeRange bandAmplitudeRange() const;
    float bandMinimumAmplitude() const;
    float bandMaximumAmplitude() const;
    float bandDefaultTopAmplitude() const;
    // Highest level known in the selected band; callers hold all three locks.
    float peakAmplitudeInBand() const;
    // Sets amplitudeBottom and amplitudeTop from the band and, with
    // amplitudeZoom, from the peak; callers hold all three locks.
    void updateAmplitudeAxis();
    // After a new instrument: the band minimum and the zoomed or full top.
    void resetAmplitudeAxis();

    // The band buffer a selected band uses.
    SpectrumBandData& bandData(SpectrumBand band) { return bands[slotIndex(bandSlotOf(band))]; }
    SpectrumBandData& selectedBandData() { return bandData(spectrumSettings.band); }

    // 1. Display bit sets; every defined bit is set by default.
    static constexpr int32_t allGraticuleBits = 0x1F;
    static constexpr int32_t allAlertBits = 3;
    int32_t graticuleBits = allGraticuleBits;
    int32_t alertBits = allAlertBits;

    // 2-3. Instrument and cursors.
    HardwareInfo hardware;
    CursorSettings cursors;

    // 4. Cursor read-outs, written by the view drawing code every frame.
    std::array<int32_t, 2> cursorSampleIndex{};
    int32_t cursorSampleCount = 0;
    std::array<std::array<float, 2>, 11> cursorValues{};

    // 5. Waterfall peak markers (traceMutex).
    std::array<PeakMarker, waterfallPeakCount> waterfallPeaks{};

    // 6. Settings records.
    CommonSettings commonSettings;
    SpectrumSettings spectrumSettings;
    PowerSettings powerSettings;

    // 7. Power channels (live histories: powerMutex).
    PowerChannel liveChannel;
    std::array<float, powerMeasurementCount> powerMeasurements;
    PowerChannel referenceChannel;
    // Written by the power view's draw; the preview by the power touch layer.
    PowerCursorResults powerCursors;
    PowerSettingsPreview powerPreview;

    // 8. Band buffers in BandSlot order: sub-GHz, 2.4, 5, 6 GHz (traceMutex).
    std::array<SpectrumBandData, bandSlotCount> bands;

    // 9-10. Access points and what the utilisation analysis keeps
    // (accessPointMutex). The list owns its records.
    std::vector<AccessPoint*> accessPoints;
    std::array<std::array<uint8_t, 6>, ignoredBssidCount> ignoredBssids{};
    std::array<uint8_t, utilizationResultsSize> utilizationResults{};

    // 11. Demo and account.
    DemoSettings demoSettings;
    std::string accountName;
    std::string accountAddress;

    // 12. Run-time status, not persisted.
    std::atomic<bool> touchActive{false};
    std::atomic<bool> deviceConnected{false};
    // A streaming instrument left the bus and the controller waits for it
    // (deviceConnected stays true meanwhile): the toolbar offers the demo,
    // whose pick gives the wait up.
    std::atomic<bool> instrumentAwaited{false};
    std::atomic<bool> ssidTableNeedsReload{true};
    std::atomic<bool> utilizationTableNeedsReload{true};
    std::atomic<int32_t> ssidScanCount{0};
    std::atomic<int32_t> displayClass{0};
    std::atomic<int32_t> triggerStatus{2}; // 0 triggered, 1 long without trigger, 2 uncertain
    std::atomic<DataLogState> dataLogState{DataLogState::idle};
    std::atomic<RunState> runState{RunState::running};
    PowerDragState powerDrag;
    std::atomic<bool> ssidTableShown{false};
    std::atomic<bool> utilizationTableShown{false};
    std::atomic<bool> utilizationEditMode{false};
    std::atomic<bool> ssidScanPending{false};
    std::atomic<bool> inBackground{false};
    std::atomic<bool> layoutChanged{false};
    std::atomic<float> amplitudeBottom{defaultAmplitudeBottom};
    std::atomic<float> amplitudeTop{-10.0f};
    std::atomic<bool> ssidPowerErrorPending{false};
    std::atomic<bool> overlayPointerFlag{false};
    std::atomic<bool> siteEvaluationPending{false};
    std::atomic<bool> channelGuideSelectionActive{false};

    // Channel selection made on the channel guide; selectedChannels is a
    // list, so it is read and written under accessPointMutex.
    std::atomic<bool> channelSelectionActive{false};
    std::atomic<float> selectionStartMHz{0.0f};
    std::atomic<float> selectionEndMHz{0.0f};
    std::vector<uint16_t> selectedChannels;

    std::atomic<float> bandNoiseFloorDbm{std::numeric_limits<float>::quiet_NaN()};
    SiteEvaluationTarget siteEvaluationTarget; // accessPointMutex
    // Asks the main scene to forget the target on its next frame.
    std::atomic<bool> clearSelectedNetwork{false};
    std::atomic<bool> utilizationPaused{false};
    std::atomic<bool> connectionChanged{false};

    // Replay and timeline (times in ms since the epoch).
    std::atomic<bool> captureReplayMode{false};
    std::atomic<bool> followWindowStart{true};
    std::atomic<bool> followWindowEnd{true};
    std::atomic<bool> followPlayPosition{true};
    std::atomic<int64_t> windowStart{0};
    std::atomic<int64_t> windowEnd{0};
    std::atomic<int64_t> playPosition{0};
    std::atomic<int64_t> selectionStart{0};
    std::atomic<int64_t> selectionEnd{0};
    std::atomic<int64_t> displaySpanMs{60000};
    std::atomic<int32_t> replayPaused{0};
    std::atomic<bool> rangeEditing{false}; // the time bar's range markers can be dragged
    // Held while setTimeline writes and timelineWindow reads the window.
    mutable std::mutex timelineMutex;
    // The person's own values of what a capture's settings replaced, while
    // they are in force (replayedSettingsMutex).
    std::optional<ReplayedSettings> settingsBeforeReplay;
    mutable std::mutex replayedSettingsMutex;
    // Slot 0 as this program last loaded or wrote it (under the three locks).
    MemorySettingsStore workingSettingsWritten;

    // Battery, cleared on connect and disconnect.
    std::atomic<float> batteryVoltage{std::numeric_limits<float>::quiet_NaN()};
    std::atomic<uint8_t> batteryAlertLevel{0};
    std::atomic<bool> batteryLowAlertShown{false};
    std::atomic<bool> batteryCriticalAlertShown{false};

    std::atomic<bool> connecting{false};
    // The instrument stays attached but sends nothing (its reads fail and
    // the link reopens it, or its stream stopped): the toolbar shows the
    // link as not streaming.
    std::atomic<bool> linkInterrupted{false};
    // Set by the instrument link when the toolbar must show a new state.
    std::atomic<bool> toolbarNeedsRefresh{false};
    std::atomic<ScreenLog*> screenLog{nullptr};

    // 13. The analytics record's counters.
    // Aligned for the 16-bit atomic updates of UsageCounters.
    alignas(2) std::array<uint8_t, usageCountersSize> usageCounters{};

    // 14. The live history database and the capture file being replayed;
    // both handles exist from construction, neither file is open.
    std::unique_ptr<HistoryDatabase> liveHistory;
    std::unique_ptr<HistoryDatabase> captureHistory;

    // 15. The three locks; see the class comment for their order.
    std::mutex accessPointMutex;
    std::mutex traceMutex;
    std::mutex powerMutex;
};
