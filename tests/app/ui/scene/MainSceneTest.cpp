#include "ui/scene/main/MainScene.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"
#include "state/AppState.h"

#include "../../history/HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <string>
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

TEST_F(MainSceneTest, AClockFoundBehindTheWindowStartsTheTimelineAgainAtNow)
{
    struct Case {
        const char* name;
        int64_t windowStart, windowEnd, now;
        bool reset;
    };
    const int64_t margin = MainScene::clockSetBackMarginMs;
    for (const Case& c : std::vector<Case>{
             {"a minute before the start", start, start, start - 60'000, true},
             {"behind the end by more than the margin", start - day, start, start - margin - 1, true},
             {"behind the end within the margin", start - day, start, start - margin, false},
             {"behind the start within the margin", start, start, start - margin, false},
         }) {
        SCOPED_TRACE(c.name);
        state.followWindowStart = false;
        state.followWindowEnd = false;
        state.followPlayPosition = false;
        state.displaySpanMs = day;
        setTimeline(c.windowStart, c.windowEnd, c.windowStart);
        state.selectionStart = c.windowStart;
        state.selectionEnd = c.windowStart;
        scene->updateAt(0.016f, c.now);
        EXPECT_EQ(state.windowEnd, c.now);
        EXPECT_EQ(state.windowStart, c.reset ? c.now : c.windowStart);
        EXPECT_LE(state.windowStart, state.windowEnd + margin);
        EXPECT_EQ(state.followPlayPosition.load(), c.reset);
        if (c.reset) {
            EXPECT_EQ(state.selectionStart, c.now);
            EXPECT_EQ(state.selectionEnd, c.now);
            EXPECT_EQ(state.playPosition, c.now);
            EXPECT_EQ(state.displaySpanMs, AppState::freshTimelineSpanMs);
        }
    }
}

// A clock set back while the time bar is paused, or while a selection is
// being edited, keeps what is on screen: the window, the play position and
// the selection stay until Play, which starts the timeline at the new time.
TEST_F(MainSceneTest, AClockSetBackWhilePausedOrSelectingKeepsTheViewUntilPlay)
{
    HistoryScratchFolder folder;
    HistorySql sql(openLiveHistory(folder));
    constexpr int64_t stepBack = 180'000;
    for (const bool selecting : {false, true}) {
        SCOPED_TRACE(selecting ? "editing a selection" : "paused");
        state.followWindowStart = false;
        state.followWindowEnd = false;
        state.followPlayPosition = false;
        state.replayPaused = selecting ? 0 : 1;
        state.rangeEditing = selecting;
        setTimeline(start - 600'000, start, start - 120'000);
        state.selectionStart = start - 300'000;
        state.selectionEnd = start - 60'000;
        scene->updateHistoryReplay();
        ASSERT_FALSE(scene->isHistoryReloadPending());

        for (int64_t later = 0; later < 3000; later += 1000) {
            scene->updateAt(0.016f, start - stepBack + later);
            EXPECT_EQ(state.windowStart, start - 600'000);
            EXPECT_EQ(state.windowEnd, start);
            EXPECT_EQ(state.playPosition, start - 120'000);
            EXPECT_EQ(state.selectionStart, start - 300'000);
            EXPECT_EQ(state.selectionEnd, start - 60'000);
            EXPECT_FALSE(scene->isHistoryReloadPending());
        }

        state.replayPaused = 0;
        state.rangeEditing = false;
        const int64_t now = start - stepBack + 4000;
        scene->updateAt(0.016f, now);
        EXPECT_EQ(state.windowStart, now);
        EXPECT_EQ(state.windowEnd, now);
        EXPECT_TRUE(scene->isHistoryReloadPending());
        scene->updateHistoryReplay();
    }
}

// The wall clock goes back three minutes while an instrument streams an
// event every ten seconds and the scene prunes once a minute: nothing
// recorded within the day goes, the window follows the clock and holds
// every event stamped after the step, and the day after, pruning goes on.
TEST_F(MainSceneTest, AClockSetBackWhileEventsArrivePrunesNothingRecent)
{
    HistoryScratchFolder folder;
    HistorySql sql(openLiveHistory(folder));
    sql.run("PRAGMA synchronous = OFF");
    const auto events = [&sql](const std::string& where) {
        return std::stoll(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2" + where));
    };

    constexpr int64_t stepBack = 180'000;
    int64_t monotonic = 5'000'000;
    int64_t step = 0;
    int64_t recorded = 0;
    const auto frame = [&](int64_t gapMs) {
        const int64_t now = start + monotonic + step;
        sql.insertEvent(now, 2, 1);
        ++recorded;
        scene->updateAt(static_cast<float>(gapMs) / 1000.0f, now, monotonic);
        monotonic += gapMs;
        return now;
    };
    for (int i = 0; i < 60; ++i)
        frame(10'000);
    scene->updateHistoryReplay();
    ASSERT_FALSE(scene->isHistoryReloadPending());
    step = -stepBack;
    const int64_t firstAfterStep = start + monotonic + step;
    frame(10'000);
    // The loader, which reads on from its last event's stamp, starts again.
    EXPECT_TRUE(scene->isHistoryReloadPending());
    for (int i = 1; i < 60; ++i) {
        const int64_t now = frame(10'000);
        ASSERT_EQ(events(""), recorded) << "at " << i;
        ASSERT_EQ(state.windowEnd, now);
        ASSERT_EQ(state.windowStart, firstAfterStep);
    }

    // A day on (a frame a minute), what is older than a day goes again.
    const int64_t aDayOn = monotonic + day;
    while (monotonic < aDayOn)
        frame(60'000);
    EXPECT_EQ(state.windowStart, state.windowEnd - day);
    EXPECT_LT(events(""), recorded);
    const int64_t bound = state.windowStart - MainScene::pruneMarginMs - MainScene::pruneIntervalMs;
    EXPECT_EQ(events(" AND timestamp < " + std::to_string(bound)), 0);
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

TEST_F(MainSceneTest, LiveHistoryIsPrunedOnceAMinuteBelowTheWindowStart)
{
    HistoryScratchFolder folder;
    // A closed file is not pruned, and does not use up the minute.
    scene->updateAt(0.016f, start);
    HistorySql sql(openLiveHistory(folder));
    const int64_t now = start + day;
    sql.insertEvent(now - day - 60'001, 2, 1); // before window start - 60 s
    sql.insertEvent(now - day - 59'999, 2, 1); // inside the margin
    sql.insertEvent(now - 10, 2, 1);

    scene->updateAt(0.016f, now);
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"), "2");

    // Within the minute nothing more goes, a minute later it does.
    sql.insertEvent(now - day - 60'001, 2, 1);
    scene->updateAt(0.016f, now + 59'999);
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"), "3");
    scene->updateAt(0.016f, now + 60'000);
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"), "2");
}

// A day and an hour of frames ten seconds apart, a sweep stored with each:
// every minute's pruning leaves no sweep older than the window's start less
// a minute and every sweep younger, and between two prunings nothing older
// than a minute more survives.
TEST_F(MainSceneTest, LiveHistoryStaysWithinTheWindowOverMoreThanADayOfFrames)
{
    HistoryScratchFolder folder;
    HistorySql sql(openLiveHistory(folder));
    sql.run("PRAGMA synchronous = OFF");

    constexpr int64_t frameMs = 10'000;
    constexpr int64_t runMs = day + 3'600'000;
    std::deque<int64_t> expected;
    int64_t lastPrune = 0;
    for (int64_t now = start; now <= start + runMs; now += frameMs) {
        sql.insertEvent(now, 2, 1);
        expected.push_back(now);
        scene->updateAt(static_cast<float>(frameMs) / 1000.0f, now);
        const int64_t bound = state.windowStart - MainScene::pruneMarginMs;
        const int64_t oldest = std::stoll(sql.value("SELECT MIN(timestamp) FROM EVENTS WHERE event_type = 2"));
        if (now >= lastPrune + MainScene::pruneIntervalMs) {
            lastPrune = now;
            while (expected.front() <= bound)
                expected.pop_front();
            ASSERT_GE(oldest, bound) << "at " << now - start << " ms";
            ASSERT_EQ(
                sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2 AND timestamp > " + std::to_string(bound)),
                std::to_string(expected.size()))
                << "at " << now - start << " ms";
        } else {
            ASSERT_GE(oldest, bound - MainScene::pruneIntervalMs) << "at " << now - start << " ms";
        }
    }
    EXPECT_EQ(state.windowStart, start + runMs - day);
    EXPECT_EQ(expected.size(), static_cast<size_t>((day + MainScene::pruneMarginMs) / frameMs));
}

TEST_F(MainSceneTest, CaptureReplayNeverPrunesTheLiveHistory)
{
    HistoryScratchFolder folder;
    HistorySql sql(openLiveHistory(folder));
    sql.insertEvent(1, 2, 1);
    state.captureReplayMode = true;
    setTimeline(start + day, start + day, start + day);
    scene->updateAt(0.016f, start + 2 * day);
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"), "1");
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
