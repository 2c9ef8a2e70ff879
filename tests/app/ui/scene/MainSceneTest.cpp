#include "ui/scene/main/MainScene.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryTrimmer.h"
#include "radio/AccessPoint.h"
#include "records/RecordingClock.h"
#include "records/Time.h"
#include "state/AppState.h"
#include "ui/menus/CaptureSave.h"

#include "../../history/HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t day = MainScene::historySpanMs;
// A launch time ahead of the clock: events the tests store with chosen
// times then follow the rows the history file stamps with the clock.
const int64_t start = currentTimeMillis() + 2 * day;

// The scene runs on the application state singleton; each test starts from
// a live timeline at `start`, with no file open and an empty network list.
class MainSceneTest : public ::testing::Test {
protected:
    MainSceneTest()
    {
        state.captureReplayMode = false;
        state.followWindowStart = true;
        state.followWindowEnd = true;
        state.followPlayPosition = true;
        state.replayPaused = 0;
        state.utilizationEditMode = false;
        state.ssidTableShown = false;
        state.utilizationTableShown = false;
        setTimeline(start, start, start);
        state.selectionStart = start;
        state.selectionEnd = start;
        scene->retain();
    }

    ~MainSceneTest() override
    {
        scene->release();
        for (AccessPoint* ap : state.accessPoints)
            delete ap;
        state.accessPoints.clear();
        state.liveHistory->close();
        state.ssidTableShown = false;
        state.utilizationTableShown = false;
        // Back to a live timeline: a capture left open hides the toolbar's
        // live sign and stops the window following for the next scene.
        state.captureReplayMode = false;
        state.replayPaused = 0;
        state.resetTimeline(currentTimeMillis());
    }

    void setTimeline(int64_t windowStart, int64_t windowEnd, int64_t play)
    {
        state.windowStart = windowStart;
        state.windowEnd = windowEnd;
        state.playPosition = play;
    }

    void addNetwork(uint8_t id, int64_t lastSeenMs, float levelDbm = -60.0f)
    {
        auto* ap = new AccessPoint();
        ap->bssid = {0x02, 0, 0, 0, 0, id};
        ap->lastSeenMs = lastSeenMs;
        ap->levelDbm = levelDbm;
        state.accessPoints.push_back(ap);
    }

    // A live history file in the folder with its hardware and settings rows.
    std::string openLiveHistory(const HistoryScratchFolder& folder)
    {
        const std::string path = folder.file("history.db");
        EXPECT_TRUE(state.liveHistory->create(path));
        state.liveHistory->insertHardwareInfo();
        state.liveHistory->insertAppState(false);
        return path;
    }

    // The application's trim of the live history, whose floor the window
    // starts at as the launch hands it in.
    std::unique_ptr<HistoryTrimmer> trimLiveHistory()
    {
        auto trimmer = std::make_unique<HistoryTrimmer>(
            *state.liveHistory,
            HistoryTrimmer::Timing{MainScene::historySpanMs, MainScene::pruneMarginMs, MainScene::pruneIntervalMs});
        scene->setLiveWindowFloor(trimmer->floor());
        return trimmer;
    }

    std::vector<int> networkIds() const
    {
        std::vector<int> ids;
        for (const AccessPoint* ap : state.accessPoints)
            ids.push_back(ap->bssid[5]);
        return ids;
    }

    AppState& state = *AppState::getInstance();
    MainScene* scene = MainScene::create();
};

TEST_F(MainSceneTest, LiveTimelineFollowsTheClockAndKeepsADay)
{
    scene->updateAt(0.016f, start + 500);
    EXPECT_EQ(state.windowStart, start);
    EXPECT_EQ(state.windowEnd, start + 500);
    EXPECT_EQ(state.playPosition, start + 500);
    EXPECT_EQ(state.selectionStart, start);
    EXPECT_EQ(state.selectionEnd, start + 500);

    // Past a day the window's start moves with the clock.
    scene->updateAt(0.016f, start + day + 2000);
    EXPECT_EQ(state.windowStart, start + 2000);
    EXPECT_EQ(state.windowEnd, start + day + 2000);
}

// An instrument streams a sweep every ten seconds, stamped by the recording
// clock, while the wall clock is set back an hour, forward a day and back two
// minutes: after each step the window, the selection that follows it and a
// capture saved from the window hold every sweep recorded, in the order
// recorded (so that no two minutes of a replay fall on one time); a day of
// recording later, the trim has removed only the sweeps recorded more than a
// day before, the day's step forward notwithstanding.
TEST_F(MainSceneTest, WallClockStepsHideNothingRecordedAndTrimByRecording)
{
    HistoryScratchFolder folder;
    HistorySql sql(openLiveHistory(folder));
    sql.run("PRAGMA synchronous = OFF");
    RecordingClock clock;
    // The application's trim, looked at by the frames' own clock readings
    // instead of from its thread.
    const std::unique_ptr<HistoryTrimmer> trimmerHeld = trimLiveHistory();
    HistoryTrimmer& trimmer = *trimmerHeld;
    int64_t monotonic = 5'000'000;
    int64_t wallStep = 0;
    // The monotonic time each sweep was recorded at, oldest first.
    std::deque<int64_t> recordedAt;
    const auto frame = [&](int64_t gapMs) {
        const int64_t now = clock.stamp(start + monotonic + wallStep, monotonic);
        sql.insertEvent(now, 2, 1);
        recordedAt.push_back(monotonic);
        trimmer.look(now, monotonic);
        scene->updateAt(static_cast<float>(gapMs) / 1000.0f, now, monotonic);
        monotonic += gapMs;
    };
    const auto sweepStamps = [](HistorySql& file) {
        std::vector<int64_t> stamps;
        for (const auto& row : file.rows("SELECT timestamp FROM EVENTS WHERE event_type = 2 ORDER BY id"))
            stamps.push_back(std::stoll(row[0]));
        return stamps;
    };

    struct Step {
        const char* name;
        int64_t wallStepMs;
    };
    int saved = 0;
    for (const Step& step : {Step{"before any step", 0}, Step{"set back an hour", -3'600'000},
                             Step{"then forward a day", day}, Step{"then back two minutes", -120'000}}) {
        SCOPED_TRACE(step.name);
        wallStep += step.wallStepMs;
        for (int i = 0; i < 30; ++i)
            frame(10'000);
        const std::vector<int64_t> stamps = sweepStamps(sql);
        ASSERT_EQ(stamps.size(), recordedAt.size());
        EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
        const auto [lowest, highest] = std::minmax_element(stamps.begin(), stamps.end());
        EXPECT_LE(state.windowStart, *lowest);
        EXPECT_GE(state.windowEnd, *highest);
        EXPECT_LE(state.selectionStart, *lowest);
        EXPECT_GE(state.selectionEnd, *highest);
        const std::vector<HistoryEvent> shown =
            state.liveHistory->readEventsBetween(state.selectionStart, state.selectionEnd, false);
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [](const HistoryEvent& e) { return e.type == HistoryEventType::SpectrumSweep; }),
                  static_cast<std::ptrdiff_t>(recordedAt.size()));

        const std::string capture = folder.file("capture-" + std::to_string(++saved) + ".db");
        ASSERT_TRUE(state.liveHistory->exportRange(capture, state.windowStart, state.windowEnd));
        HistorySql saved(capture);
        EXPECT_EQ(sweepStamps(saved), stamps);
    }

    const auto sweepCount = [&sql] {
        return std::stoll(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"));
    };
    // Half a day on (a sweep a minute), the step forward lies a day ahead in
    // the stamps but within the last day of recording: nothing has gone.
    const int64_t firstStamp = std::stoll(sql.value("SELECT MIN(timestamp) FROM EVENTS WHERE event_type = 2"));
    const int64_t halfADayOn = monotonic + day / 2;
    while (monotonic < halfADayOn)
        frame(60'000);
    EXPECT_EQ(sweepCount(), static_cast<int64_t>(recordedAt.size()));
    EXPECT_LE(state.windowStart, firstStamp);

    // A day on, what was recorded more than a day ago goes, and nothing
    // recorded within the day.
    const int64_t aDayOn = monotonic + day / 2;
    while (monotonic < aDayOn)
        frame(60'000);
    const int64_t kept = sweepCount();
    const int64_t lastFrame = recordedAt.back();
    const auto recordedSince = [&recordedAt](int64_t from) {
        return std::count_if(recordedAt.begin(), recordedAt.end(), [from](int64_t at) { return at >= from; });
    };
    EXPECT_GE(kept, recordedSince(lastFrame - day));
    EXPECT_LE(kept, recordedSince(lastFrame - day - MainScene::pruneMarginMs - MainScene::pruneIntervalMs));
    EXPECT_LT(kept, static_cast<int64_t>(recordedAt.size()));
}

// Shown for an hour and a half, then minimised (no frame drawn, the trim's
// thread looking every second as it does), with the wall clock set forward
// or a suspend (the wall clock on, the steady clock not) in the minimised
// stretch, then shown again: one frame later every sweep of the last day of
// recording is in the file, in the window and in a capture saved from it,
// and the window starts after every sweep recorded before that day.
TEST_F(MainSceneTest, MinimisedAcrossAClockStepOrASuspendTheWindowHoldsWhatTheTrimKeeps)
{
    constexpr int64_t hour = 3'600'000;
    struct Case {
        const char* name;
        int64_t shownUntil; // monotonic ms from the launch
        int64_t restoredAt; // monotonic ms; == shownUntil: never minimised
        int64_t stepAt;     // monotonic ms
        int64_t wallStepMs; // what the wall clock gains then
    };
    for (const Case& c : std::vector<Case>{
             {"minimised 28 h, the clock set forward a day", 90 * 60'000, 30 * hour, 10 * hour, day},
             {"minimised 28 h, an 8 h suspend", 90 * 60'000, 30 * hour, 10 * hour, 8 * hour},
             {"a 48 h weekend minimised, a 14 h suspend", 90 * 60'000, 50 * hour, 36 * hour, 14 * hour},
             {"shown throughout, the clock set forward a day", 30 * hour, 30 * hour, 10 * hour, day},
             {"minimised 18 h, the clock set forward a day", 90 * 60'000, 20 * hour, 10 * hour, day},
         }) {
        SCOPED_TRACE(c.name);
        HistoryScratchFolder folder;
        HistorySql sql(openLiveHistory(folder));
        sql.run("PRAGMA synchronous = OFF");
        RecordingClock clock;
        const std::unique_ptr<HistoryTrimmer> trimmer = trimLiveHistory();
        setTimeline(start, start, start);
        int64_t wallStep = 0;
        // Each sweep's stamp and the monotonic time it was recorded at.
        std::vector<std::pair<int64_t, int64_t>> sweeps;
        int64_t lastFrame = 0;
        sql.run("BEGIN");
        for (int64_t monotonic = 0; monotonic <= c.restoredAt; monotonic += 1000) {
            if (monotonic == c.stepAt)
                wallStep += c.wallStepMs;
            const int64_t now = clock.stamp(start + monotonic + wallStep, monotonic);
            if (monotonic % 10'000 == 0) {
                sql.insertEvent(now, 2, 1);
                sweeps.emplace_back(now, monotonic);
            }
            if (monotonic % 60'000 == 0) {
                sql.run("COMMIT");
                sql.run("BEGIN");
            }
            trimmer->look(now, monotonic);
            const bool shown = monotonic <= c.shownUntil || monotonic == c.restoredAt;
            if (shown && (monotonic % 10'000 == 0 || monotonic == c.restoredAt)) {
                scene->updateAt(static_cast<float>(monotonic - lastFrame) / 1000.0f, now, monotonic);
                lastFrame = monotonic;
            }
        }
        sql.run("COMMIT");

        const int64_t dayFrom = c.restoredAt - day;
        int64_t inDay = 0;
        int64_t lastDayFirstStamp = INT64_MAX;
        int64_t earlierLastStamp = INT64_MIN;
        for (const auto& [stamp, at] : sweeps) {
            if (at >= dayFrom) {
                ++inDay;
                lastDayFirstStamp = std::min(lastDayFirstStamp, stamp);
            } else if (at < dayFrom - 2000) {
                // Two looks' leeway: the clock may have stepped anywhere
                // between two looks.
                earlierLastStamp = std::max(earlierLastStamp, stamp);
            }
        }
        const auto count = [&sql](const std::string& where) {
            return std::stoll(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2 AND " + where));
        };
        EXPECT_EQ(count("timestamp >= " + std::to_string(lastDayFirstStamp)), inDay) << "the trim kept the day";
        EXPECT_LE(state.windowStart, lastDayFirstStamp);
        EXPECT_GT(state.windowStart, earlierLastStamp) << "the window holds no more than the day";

        const capture_save::SaveRequest request = capture_save::saveRequest(state, capture_save::SavedRange::window);
        const std::string capture = folder.file("capture.db");
        ASSERT_TRUE(state.liveHistory->exportRange(capture, request.fromMs, request.toMs));
        HistorySql saved(capture);
        const int64_t savedInDay = std::stoll(saved.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2 AND "
                                                          "timestamp >= " +
                                                          std::to_string(lastDayFirstStamp)));
        EXPECT_EQ(savedInDay, inDay) << "Save Capture holds the day the file holds";
        // What the file holds before the window is at most the trim's margin
        // and interval of sweeps recorded before the day.
        EXPECT_LE(count("timestamp < " + std::to_string(state.windowStart)),
                  (MainScene::pruneMarginMs + MainScene::pruneIntervalMs) / 10'000 + 1);
        state.liveHistory->close();
    }
}

TEST_F(MainSceneTest, UnfollowedPlayPositionAdvancesByTheClockAndStaysInTheWindow)
{
    state.followPlayPosition = false;
    setTimeline(start - 10'000, start, start - 8000);
    scene->updateAt(0.016f, start + 3000);
    EXPECT_EQ(state.playPosition, start - 5000);

    // Paused, it stays; a position before the window is pulled to its start.
    state.replayPaused = 1;
    scene->updateAt(0.016f, start + 4000);
    EXPECT_EQ(state.playPosition, start - 5000);
    state.playPosition = start - 20'000;
    scene->updateAt(0.016f, start + 5000);
    EXPECT_EQ(state.playPosition, start - 10'000);
}

TEST_F(MainSceneTest, CaptureWindowStaysFixedWhilePlayRunsAtFrameTime)
{
    state.captureReplayMode = true;
    state.followPlayPosition = false;
    setTimeline(1000, 60'000, 2000);
    scene->updateAt(0.5f, start);
    EXPECT_EQ(state.windowStart, 1000);
    EXPECT_EQ(state.windowEnd, 60'000);
    EXPECT_EQ(state.playPosition, 2500);

    scene->updateAt(100.0f, start);
    EXPECT_EQ(state.playPosition, 60'000);
}

TEST_F(MainSceneTest, UnfollowedSelectionIsClampedIntoTheWindowAndNeverInverted)
{
    struct Case {
        int64_t selectionStart, selectionEnd, expectedStart, expectedEnd;
    };
    state.captureReplayMode = true;
    state.followWindowStart = false;
    state.followWindowEnd = false;
    for (const Case& c : std::vector<Case>{
             {2000, 3000, 2000, 3000},    // inside: kept
             {0, 90'000, 1000, 60'000},   // outside on both sides: the window
             {5000, 4000, 5000, 5000},    // inverted: the end joins the start
             {70'000, 0, 60'000, 60'000}, // both clamped, then the end joins
         }) {
        setTimeline(1000, 60'000, 1000);
        state.selectionStart = c.selectionStart;
        state.selectionEnd = c.selectionEnd;
        scene->updateAt(0.0f, start);
        EXPECT_EQ(state.selectionStart, c.expectedStart) << c.selectionStart << ".." << c.selectionEnd;
        EXPECT_EQ(state.selectionEnd, c.expectedEnd) << c.selectionStart << ".." << c.selectionEnd;
    }
}

TEST_F(MainSceneTest, NetworksUnseenForThreeMinutesExpireEveryTenSeconds)
{
    const int64_t now = start;
    addNetwork(1, now - 180'001);
    addNetwork(2, now - 180'000);
    addNetwork(3, now - 1000);
    state.ssidTableNeedsReload = false;

    // Only while a table shows the list does anything expire; the timer
    // runs all the same.
    scene->updateAt(20.0f, now);
    EXPECT_EQ(networkIds(), (std::vector<int>{1, 2, 3}));
    scene->showSSIDTable();
    scene->updateAt(0.0f, now);
    EXPECT_EQ(networkIds(), (std::vector<int>{2, 3}));

    addNetwork(1, now - 180'001);
    scene->updateAt(9.9f, now);
    EXPECT_EQ(networkIds(), (std::vector<int>{2, 3, 1}));
    scene->updateAt(0.1f, now);
    EXPECT_EQ(networkIds(), (std::vector<int>{2, 3}));

    // While the user edits the list of own networks nothing expires.
    state.utilizationEditMode = true;
    addNetwork(4, 0);
    scene->updateAt(20.0f, now);
    EXPECT_EQ(networkIds(), (std::vector<int>{2, 3, 4}));
}

TEST_F(MainSceneTest, EarlyInTheEpochNothingExpires)
{
    state.followPlayPosition = false;
    state.replayPaused = 1;
    state.captureReplayMode = true;
    setTimeline(0, 180'000, 180'000);
    addNetwork(1, 0);
    scene->showUtilizationTable();
    scene->updateAt(10.0f, start);
    EXPECT_EQ(networkIds(), (std::vector<int>{1}));
}

TEST_F(MainSceneTest, ViewLayersReachTheSettingsResendThroughTheScene)
{
    ViewHost& host = *scene;
    EXPECT_EQ(host.scalingPopover(), nullptr);
    EXPECT_EQ(host.cursorsLayer(), nullptr);
    host.requestSettingsChange(true, true, false); // nothing handed in yet: dropped
    std::vector<std::array<bool, 3>> requests;
    scene->setSettingsChangeRequest([&](bool resend, bool clear, bool keep) {
        requests.push_back({resend, clear, keep});
    });
    host.requestSettingsChange(true, false, true);
    EXPECT_EQ(requests, (std::vector<std::array<bool, 3>>{{true, false, true}}));
    host.requestHistoryReload();
    EXPECT_TRUE(scene->isHistoryReloadPending());
}

} // namespace
