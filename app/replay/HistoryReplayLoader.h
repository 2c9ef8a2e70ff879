#pragma once

#include "history/HistoryEvent.h"
#include "history/HistoryRows.h"
#include "replay/ReplayStepSelection.h"
#include "state/ReplayedSettings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct AccessPoint;
class AppState;
class ChannelUtilisation;
class HistoryDatabase;

// Turns the events of a history file back into the display data of the
// application state: sweeps into the band histories, scans into the
// access-point list, followed by the channel analysis. Runs every 100 ms on
// the monitor thread, reading the live file or, in capture replay, the
// capture file, over the window the timeline shows.
class HistoryReplayLoader {
public:
    // The databases may be null (no file yet); analysis may be null too,
    // when there is no device controller to grade networks.
    HistoryReplayLoader(AppState& state, HistoryDatabase* liveHistory, HistoryDatabase* captureHistory,
                        ChannelUtilisation* analysis);

    void setHistories(HistoryDatabase* liveHistory, HistoryDatabase* captureHistory);

    void requestFullReload() { fullReloadPending_ = true; }
    bool isFullReloadPending() const { return fullReloadPending_; }

    // What the person is told of a file the replay cannot show whole.
    enum class Notice {
        // A step left out events that could not be read.
        unreadableEvents,
        // Sweeps were left out: the calibration of their band, written by
        // the instrument's description in the file, cannot scale them.
        unusableCalibration,
    };
    // Called on the loader's thread at most once per opened file and kind.
    void setNotice(std::function<void(Notice)> notice);

    // One loading step. It reads the ids, times and kinds of its window's
    // events first and then the data of only what the views show
    // (ReplayStepSelection), so that no capture makes a step hold more.
    void update();

    // What the last step did: the events of its window it looked at, those
    // it read with their data, the sweeps it stored and what it handed to
    // the access-point list's merge.
    struct StepFigures {
        size_t eventsSeen = 0;
        size_t eventsRead = 0;
        size_t sweepsApplied = 0;
        size_t scansMerged = 0;
        size_t networksMerged = 0;
    };
    const StepFigures& lastStep() const { return lastStep_; }

    // Sweeps a step drops as the window moves on show in the frame the next
    // new sweeps bring; a frame is asked for them alone only when none came
    // within this bound (a stalled stream, a paused replay at the oldest
    // edge), so a streaming instrument's window is not drawn twice a sweep.
    static constexpr std::chrono::milliseconds droppedSweepsFrameBound{500};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Empties the views' data, the live power traces only for a capture;
    // the step that calls it asks for the frame.
    void resetDisplayData(bool captureMode);
    // The sweeps dropped, older than the range start.
    size_t trimHistories(int64_t rangeStartMs);
    // Both leave the frame to the step that calls them too, which asks for
    // one once it has estimated the channel levels.
    void applySpectrumEvents(HistoryDatabase* database, const std::vector<HistoryEvent>& events);
    // Merges the newest of these scans (oldest first) into the list.
    void applyAccessPointEvents(HistoryDatabase* database, const std::vector<int64_t>& scanIds, bool fullReload);
    void estimateChannelLevels();

private:
    // The rows events refer to, read once per update and app-state id, with
    // the band their sweeps go to and whether its calibration can be used.
    struct Rows {
        int64_t appStateId = 0;
        AppStateRow appState;
        HardwareInfoRow hardware;
        uint8_t bandCode = 0;
        bool calibrationUsable = false;
        bool usable() const { return appState.id >= 0 && hardware.id >= 0 && appState.spectrumMode; }
    };
    const Rows& rowsFor(HistoryDatabase* database, int64_t appStateId);
    // One log line per settings row whose sweeps cannot be scaled, and
    // one notice per file.
    void reportSkippedSweeps(HistoryDatabase* database, int64_t appStateId);
    void resetAmplitudeAxis();
    // Asks for the frame that shows dropped sweeps once the bound passed
    // without a step of new data or any other frame asked for.
    void showDroppedSweeps(size_t dropped, bool stepAskedFrame);
    // The records of the newest usable scans of these, within what one
    // step takes in, oldest scan first.
    using DecodedScan = std::vector<std::unique_ptr<AccessPoint>>;
    std::vector<DecodedScan> decodeNewestScans(HistoryDatabase* database, const std::vector<int64_t>& scanIds);
    // In capture replay: the settings the events were taken under, checked
    // as the settings file is, in force until the replay ends.
    void restoreSettings(const AppStateRow& row);
    ReplayedSettings checkedSettingsOf(const AppStateRow& row);

    AppState& state_;
    HistoryDatabase* liveHistory_;
    HistoryDatabase* captureHistory_;
    ChannelUtilisation* analysis_;
    std::atomic<bool> fullReloadPending_{true};
    // The last event loaded: its time bounds the next read, its id skips
    // what was already loaded (ids restart with every reset of the file,
    // and every reset is followed by a full reload, which clears them).
    int64_t lastTimestampMs_ = -1;
    int64_t lastEventId_ = -1;
    bool lastCaptureMode_ = false;
    // Cleared at the start of every update, so rows are read once per
    // update however the events interleave them.
    HistoryDatabase* rowsDatabase_ = nullptr;
    std::vector<Rows> rows_;
    // Settings rows whose unusable calibration was reported already, so a
    // bad row logs once rather than once per sweep; cleared on full reload.
    std::vector<int64_t> reportedRows_;
    // The settings row last put in force and its checked settings; cleared
    // on full reload, since another capture numbers its rows anew.
    std::optional<std::pair<int64_t, ReplayedSettings>> restoredSettings_;
    ReplayStepLimits stepLimits_;
    StepFigures lastStep_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    // When sweeps were dropped that no frame has been asked to show yet.
    std::optional<std::chrono::steady_clock::time_point> droppedUnshownSince_;
    std::function<void(Notice)> notice_;
    // The file whose unusable calibration was told, so it is told once per
    // file however many reloads follow; forgotten when the replay mode
    // changes, as a capture is opened or closed.
    std::pair<const HistoryDatabase*, std::string> calibrationToldFor_;
};
